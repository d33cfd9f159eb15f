// A label whose text wraps only between phrases. Japanese text has no spaces, so a QLabel with
// word wrap breaks it between any two characters, in the middle of a word; this one is given
// the phrases and starts a new line only where one ends.
#ifndef FIXREC_APP_QT_PHRASE_LABEL_H
#define FIXREC_APP_QT_PHRASE_LABEL_H

#include <QLabel>
#include <QStringList>

class QResizeEvent;

namespace fixrec::gui {

class PhraseLabel : public QLabel {
 public:
  explicit PhraseLabel(QWidget* parent = nullptr);

  // Shows phrases one after the other, each line holding as many whole phrases as its width
  // takes. Blanks that begin a phrase are left out at the start of a line. A phrase wider than
  // a whole line is the only place broken inside, where the width ends.
  void SetPhrases(QStringList phrases);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayOut();

  QStringList phrases_;
};

}  // namespace fixrec::gui

#endif  // FIXREC_APP_QT_PHRASE_LABEL_H
