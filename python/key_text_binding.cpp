// The fixrec program's key grammar for the Python package, so that a key text gets the
// same verdict and the same reason from every front end.
#include <string>

#include "filesort/key_text.h"
#include "python/binding.h"

namespace fixrec::python {
namespace {

// (None, (position, length, type, direction)) for a key the grammar reads, or
// (reason, None) with the grammar's reason for one it refuses.
py::tuple ParseKey(const std::string& text) {
  std::string reason;
  const auto key = filesort::ParseKeyText(text, reason);
  if (!key) return py::make_tuple(reason, py::none());
  return py::make_tuple(py::none(),
                        py::make_tuple(key->position, key->length, key->type, key->direction));
}

}  // namespace

void AddKeyTextBindings(py::module_& module) {
  module.def("parse_key_text", &ParseKey, py::arg("text"));
}

}  // namespace fixrec::python
