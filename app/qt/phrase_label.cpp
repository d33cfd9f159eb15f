#include "app/qt/phrase_label.h"

#include <QFontMetrics>
#include <QResizeEvent>
#include <utility>

namespace fixrec::gui {
namespace {

// The phrase without the blanks (ASCII or ideographic) that separate it from the one before.
QString WithoutLeadingBlanks(const QString& phrase) {
  qsizetype first = 0;
  while (first < phrase.size() && phrase.at(first).isSpace()) ++first;
  return phrase.mid(first);
}

}  // namespace

PhraseLabel::PhraseLabel(QWidget* parent) : QLabel(parent) { setWordWrap(false); }

void PhraseLabel::SetPhrases(QStringList phrases) {
  phrases_ = std::move(phrases);
  LayOut();
}

void PhraseLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  if (event->size().width() != event->oldSize().width()) LayOut();
}

void PhraseLabel::LayOut() {
  const QFontMetrics metrics = fontMetrics();
  const int width = contentsRect().width();
  const auto fits = [&](const QString& line) {
    return width <= 0 || metrics.horizontalAdvance(line) <= width;
  };
  QStringList lines;
  QString line;
  for (const QString& phrase : std::as_const(phrases_)) {
    const QString longer = line.isEmpty() ? WithoutLeadingBlanks(phrase) : line + phrase;
    if (fits(longer)) {
      line = longer;
      continue;
    }
    if (!line.isEmpty()) lines << line;
    line = WithoutLeadingBlanks(phrase);
    // A phrase too wide for any line is cut where the width ends, rather than clipped.
    while (!fits(line) && line.size() > 1) {
      qsizetype cut = 1;
      while (cut < line.size() && fits(line.left(cut + 1))) ++cut;
      lines << line.left(cut);
      line = line.mid(cut);
    }
  }
  if (!line.isEmpty()) lines << line;
  setText(lines.join(QLatin1Char('\n')));
}

}  // namespace fixrec::gui
