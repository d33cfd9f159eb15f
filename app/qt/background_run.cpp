#include "app/qt/background_run.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSizePolicy>
#include <QThread>
#include <climits>
#include <utility>

#include "app/core/control_ids.h"
#include "app/qt/dialog_parts.h"

namespace fixrec::gui {
namespace {

// How often the elapsed time is brought up to date.
constexpr int TickMilliseconds = 250;
// How long the GUI thread waits for a worker between two rounds of its events.
constexpr unsigned long WaitSliceMilliseconds = 20;
// Lines the status note may take: a long one wraps rather than widening the window.
constexpr int NoteLines = 3;

// "12 秒" or "2 分 41 秒", like the estimate questions.
QString Duration(qint64 seconds) {
  if (seconds < 60) return Text("%1 秒").arg(seconds);
  return Text("%1 分 %2 秒").arg(seconds / 60).arg(seconds % 60);
}

}  // namespace

BackgroundRun::BackgroundRun(UiPort& target, QDialog& window)
    : window_(window),
      port_(target, *this,
            {[this](int32_t seconds, bool accepted) { EstimateAnswered(seconds, accepted); },
             [this](bool failed) { WorkDone(failed); },
             [this] { return closeResult_.has_value() || quiet_; }}),
      statusRow_(new QWidget),
      progress_(new QProgressBar),
      note_(new PhraseLabel) {
  statusRow_->setObjectName(QString::fromLatin1(RunStatusIds::Row));
  progress_->setObjectName(QString::fromLatin1(RunStatusIds::Progress));
  note_->setObjectName(QString::fromLatin1(RunStatusIds::Note));
  progress_->setTextVisible(false);
  // The note wraps within the room the window has, between its phrases, rather than widening it.
  note_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  note_->setMinimumHeight(note_->fontMetrics().lineSpacing() * NoteLines);
  auto* row = new QHBoxLayout(statusRow_);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(progress_, 1);
  row->addWidget(note_, 2);
  // The row keeps its room while hidden, so that the window does not jump when a run starts.
  QSizePolicy policy = statusRow_->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  statusRow_->setSizePolicy(policy);
  statusRow_->hide();
  ticker_.setInterval(TickMilliseconds);
  connect(&ticker_, &QTimer::timeout, this, &BackgroundRun::ShowProgress);
}

BackgroundRun::~BackgroundRun() {
  WaitUntilIdle();
  // Not placed in a window, the row has no other owner.
  if (statusRow_->parent() == nullptr) delete statusRow_;
}

void BackgroundRun::Start(std::function<void()> work) {
  if (worker_ != nullptr) return;
  estimateSeconds_ = 0;
  workMilliseconds_.reset();
  workFailed_ = false;
  closeResult_.reset();
  // Disabling the buttons takes the focus away from the one that started the run.
  focusBefore_ = window_.focusWidget();
  SetButtonsEnabled(false);
  window_.setProperty(RunGoingProperty, true);
  elapsed_.start();
  ticker_.start();
  ShowProgress();
  statusRow_->show();
  worker_ = QThread::create(std::move(work));
  connect(worker_, &QThread::finished, this, &BackgroundRun::Finished);
  worker_->start();
}

bool BackgroundRun::DeferClose(int result, std::function<void(int)> onClose) {
  if (worker_ == nullptr) return false;
  closeResult_ = result;
  onClose_ = std::move(onClose);
  ShowProgress();
  return true;
}

void BackgroundRun::WaitUntilIdle() {
  closeResult_.reset();
  quiet_ = true;
  // The run may be waiting for a box on this thread: keep serving events while waiting.
  while (worker_ != nullptr && !worker_->wait(WaitSliceMilliseconds)) {
    QCoreApplication::processEvents();
  }
  EndRun();
  quiet_ = false;
}

void BackgroundRun::EstimateAnswered(int32_t seconds, bool accepted) {
  if (!accepted || worker_ == nullptr) return;
  // The confirmed estimate counts from the moment the user agreed.
  estimateSeconds_ = seconds;
  elapsed_.restart();
  ShowProgress();
}

void BackgroundRun::WorkDone(bool failed) {
  if (worker_ == nullptr || workMilliseconds_) return;
  workMilliseconds_ = elapsed_.isValid() ? elapsed_.elapsed() : 0;
  workFailed_ = failed;
  ticker_.stop();
  ShowProgress();
}

void BackgroundRun::ShowProgress() {
  const qint64 milliseconds =
      workMilliseconds_ ? *workMilliseconds_ : (elapsed_.isValid() ? elapsed_.elapsed() : 0);
  const qint64 total = qint64{estimateSeconds_} * 1000;
  const char* state = !workMilliseconds_ ? "経過 "
                      : workFailed_      ? "エラーで停止　所要 "
                                         : "終了　所要 ";
  QStringList phrases{Text(state) + Duration(milliseconds / 1000)};
  if (estimateSeconds_ > 0) phrases << Text(" ／ 見積もり ") + Duration(estimateSeconds_);
  if (workMilliseconds_) {
    progress_->setRange(0, 1);
    progress_->setValue(1);
  } else if (estimateSeconds_ > 0 && milliseconds <= total) {
    progress_->setRange(0, static_cast<int>(qMin<qint64>(total, INT_MAX)));
    progress_->setValue(static_cast<int>(milliseconds));
  } else {
    // No estimate yet, or the estimate has passed: a busy bar, which says that the work goes
    // on without promising how much is left.
    progress_->setRange(0, 0);
    // The estimate scales a small sample, which fits the processor's caches; a large table
    // does not, so the whole run often takes several times as long.
    if (estimateSeconds_ > 0) {
      phrases << Text("（見積もりを過ぎました。") << Text("大きなテーブルでは")
              << Text("よくあります）");
    }
  }
  if (closeResult_) phrases << Text("　実行の終了を待って、") << Text("ウィンドウを閉じます…");
  note_->SetPhrases(phrases);
}

void BackgroundRun::Finished() {
  if (worker_ == nullptr) return;
  worker_->wait();
  EndRun();
  if (closeResult_) {
    const int result = *closeResult_;
    closeResult_.reset();
    if (onClose_) onClose_(result);
  }
}

void BackgroundRun::EndRun() {
  if (worker_ == nullptr) return;
  delete worker_;
  worker_ = nullptr;
  ticker_.stop();
  elapsed_.invalidate();
  statusRow_->hide();
  SetButtonsEnabled(true);
  if (focusBefore_ != nullptr && focusBefore_->isEnabled()) {
    focusBefore_->setFocus(Qt::OtherFocusReason);
  }
  focusBefore_.clear();
  window_.setProperty(RunGoingProperty, false);
}

void BackgroundRun::SetButtonsEnabled(bool enabled) {
  for (QAbstractButton* button : window_.findChildren<QAbstractButton*>()) {
    button->setEnabled(enabled);
  }
}

}  // namespace fixrec::gui
