// The fixrec program's key grammar and text encodings for the Python package, so that a
// key text gets the same verdict and the same reason, and a text the same bytes, from
// every front end.
#include <string>

#include "batch/text_encoding.h"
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

// (None, bytes, blank) for a text (UTF-8) in the named charset, or (reason, None, 0) for
// an unknown charset or a character it cannot hold.
py::tuple EncodeText(const std::string& text, const std::string& charset) {
  const batch::TextEncoding* encoding = batch::TextEncoding::Named(charset);
  if (encoding == nullptr) {
    return py::make_tuple("charset '" + charset + "' is not " + batch::TextEncoding::KnownNames(),
                          py::none(), 0);
  }
  std::string bytes;
  std::string problem;
  if (!encoding->EncodeText(text, bytes, problem)) {
    return py::make_tuple("the text holds " + problem, py::none(), 0);
  }
  return py::make_tuple(py::none(), py::bytes(bytes), encoding->blank());
}

}  // namespace

void AddKeyTextBindings(py::module_& module) {
  module.def("parse_key_text", &ParseKey, py::arg("text"));
  module.def("encode_text", &EncodeText, py::arg("text"), py::arg("charset"));
}

}  // namespace fixrec::python
