#include "toolchain/forms/script_cache_progress_form.h"

#include <QApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QThread>

#include "controls/xp_progress_bar.h"

namespace toolchain {

namespace {

// The form's picture, drawn here: a page of script lines going into a compiled block.
QPixmap CachePicture() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(90, 90, 90));
  p.setBrush(Qt::white);
  p.drawPolygon(QPolygonF({QPointF(3.5, 1.5), QPointF(17.5, 1.5), QPointF(22.5, 6.5), QPointF(22.5, 25.5),
                           QPointF(3.5, 25.5)}));
  p.setPen(QColor(70, 110, 190));
  for (int y = 8; y <= 22; y += 4) p.drawLine(QPointF(6.5, y + 0.5), QPointF(y == 8 ? 15.5 : 19.5, y + 0.5));
  p.setPen(QColor(40, 90, 40));
  p.setBrush(QColor(90, 170, 80));
  p.drawRoundedRect(QRectF(15.5, 17.5, 15, 13), 2, 2);
  p.setPen(QPen(Qt::white, 2));
  p.drawLine(QPointF(19, 24), QPointF(27, 24));
  p.drawLine(QPointF(24, 21), QPointF(27, 24));
  p.drawLine(QPointF(24, 27), QPointF(27, 24));
  return pixmap;
}

// A widget application runs, and this is its thread: only there can a window be made.
bool CanShowWindows() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  return app && QThread::currentThread() == app->thread();
}

// One rebuild's progress; its form is made when the rebuild first shows it and goes with it.
class TProgressInForm : public TScriptCacheProgressModel {
 public:
  TProgressInForm() {
    OnChange = [this](const TScriptCacheProgressModel& model) {
      if (!FForm) {
        if (!model.Visible()) return;
        FForm = controls::TServerDialog::Create<TScriptCacheProgressForm>();
      }
      FForm->Present(model);
    };
  }

 private:
  std::unique_ptr<TScriptCacheProgressForm> FForm;
};

}  // namespace

TScriptCacheProgressForm::TScriptCacheProgressForm(QWidget* parent) : controls::TServerDialog(parent) {
  SetBorderStyle(controls::bsDialog);
  SetCaption(TScriptCacheProgressModel::kCaption);
  Image = new QLabel(this);
  Image->setObjectName("Image");
  Image->setPixmap(CachePicture());
  Image->setFixedSize(32, 32);
  Label_Caching = new QLabel(TScriptCacheProgressModel::kCachingLabel, this);
  Label_Caching->setObjectName("Label_Caching");
  Text_Caching = new QLabel(this);
  Text_Caching->setObjectName("Text_Caching");
  Text_Caching->setMinimumWidth(280);
  Progress_Total = new controls::TXPProgressBar(this);
  Progress_Total->setObjectName("Progress_Total");
  Progress_Total->SetMin(TScriptCacheProgressModel::kMin);
  Progress_Total->SetMax(TScriptCacheProgressModel::kMax);
  Progress_Total->SetPosition(TScriptCacheProgressModel::kMin);
  Progress_Total->setFixedHeight(Progress_Total->height());

  auto* grid = new QGridLayout(this);
  grid->addWidget(Image, 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(Label_Caching, 0, 1);
  grid->addWidget(Text_Caching, 1, 1);
  grid->addWidget(Progress_Total, 2, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  adjustSize();
}

void TScriptCacheProgressForm::Present(const TScriptCacheProgressModel& model) {
  Text_Caching->setText(QString::fromStdString(model.Caching()));
  Progress_Total->SetPosition(model.Position());
  if (!model.Visible()) {
    hide();
    return;
  }
  if (!isVisible()) show();
  raise();
  repaint();
  // A window is exposed and painted through the event loop, which waits while caches build. Let it do that
  // much, without the user's input or the sockets of the host's servers.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
}

std::unique_ptr<TScriptCacheProgress> MakeScriptCacheProgressForm() {
  if (!CanShowWindows()) return nullptr;
  return std::make_unique<TProgressInForm>();
}

void InstallScriptCacheProgressForm() { SetScriptCacheProgressFactory(MakeScriptCacheProgressForm); }

void RemoveScriptCacheProgressForm() { SetScriptCacheProgressFactory({}); }

}  // namespace toolchain
