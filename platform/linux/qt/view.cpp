// The view: keeps one widget per window in step with the model from a timer, runs the message loop inside
// Qt's event processing, and shows message boxes as modal Qt boxes.
#include "view.h"

#include <QApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <map>
#include <set>

#include "automation.h"
#include "message_box.h"
#include "message_queue.h"
#include "view_accessible.h"
#include "view_style.h"
#include "view_widgets.h"
#include "window_dump.h"
#include "window_metrics.h"

// Sanitizer builds of the programs that show the view: Qt's libraries are not instrumented, so the thread
// sanitizer cannot see their own synchronisation (their thread pools report races inside Qt), and fontconfig
// keeps a cache allocation for the life of the process that the leak checker would report at exit.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libQt6Core.so\nrace:libQt6Gui.so\nrace:libQt6Widgets.so\n";
}
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace vq {
namespace {

struct Shown {
  QPointer<QWidget> widget;
  uint64_t revision = 0;
  HWND parent = nullptr;
};

struct ViewState {
  QObject* anchor = nullptr;  // lives on the UI thread: wake-ups and the timer are queued to it
  std::map<HWND, Shown> shown;  // by handle, so in creation order
  uint64_t seen = 0;            // model revision last shown
  HWND focus = nullptr;         // model focus last shown
  int busy = 0;                 // inside a person's action or a modal box: widgets are not deleted
  QEventLoop* waiting = nullptr;
};

ViewState* State = nullptr;

void Sync(bool removeGone);

// Qt gives the keyboard focus to a control with a click focus policy for a press of any button, before the press
// reaches the control; Windows' controls take it for some buttons only (TakesFocusOnPress). A press that should
// leave the focus where it is finds the control's policy off, restored once the press is handled.
class FocusOnPress : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* target, QEvent* event) override {
    if ((event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) || !target->isWindowType())
      return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    QWidget* top = nullptr;
    for (QWidget* each : QApplication::topLevelWidgets())
      if (each->windowHandle() == target) top = each;
    QPoint at = mouse->position().toPoint();
    QWidget* under = top ? top->childAt(at) : nullptr;
    while (under && under->focusPolicy() != Qt::ClickFocus && !under->isWindow()) under = under->parentWidget();
    if (!under || under->focusPolicy() != Qt::ClickFocus || TakesFocusOnPress(under, under->mapFrom(top, at), mouse->button()))
      return false;
    QPointer<QWidget> held(under);
    under->setFocusPolicy(Qt::NoFocus);
    QTimer::singleShot(0, held, [held] { held->setFocusPolicy(Qt::ClickFocus); });
    return false;
  }
};

// The keyboard is used: a key that moves the focus on Windows (Tab, an arrow) shows the focus rectangles, Alt the
// underlined letters too.
class KeyboardCues : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Alt:
        if (ShowKeyboardCues(true)) Sync(false);
        break;
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_Left:
      case Qt::Key_Right:
        if (ShowKeyboardCues(false)) Sync(false);
        break;
      default:
        break;
    }
    return false;
  }
};

// Windows stacks siblings in creation order, the first on top; group boxes stay under the controls they frame.
void Restack(HWND parent) {
  std::vector<QWidget*> children;
  std::vector<QWidget*> boxes;
  for (auto& [handle, shown] : State->shown)
    if (shown.parent == parent && shown.widget) {
      children.push_back(shown.widget);
      if (qobject_cast<QGroupBox*>(shown.widget)) boxes.push_back(shown.widget);
    }
  for (auto child = children.rbegin(); child != children.rend(); ++child) (*child)->raise();
  for (QWidget* box : boxes) box->lower();
}

void ShowFocus(HWND focus);

void Sync(bool removeGone) {
  if (!State) return;
  uint64_t revision = ModelRevision();
  std::vector<Window> changed;
  std::set<HWND> alive;
  std::map<HWND, QString> labels;  // the accessible names of the controls named by a label before them
  HWND focus;
  {
    std::lock_guard<std::mutex> lock(ModelLock());
    for (auto& [key, window] : AllWindowsLocked()) {
      alive.insert(window->handle);
      if (NamedByLabel(*window)) labels[window->handle] = LabelOfLocked(*window);
      auto shown = State->shown.find(window->handle);
      if (shown == State->shown.end() || window->revision > shown->second.revision) changed.push_back(*window);
    }
    focus = FocusLocked();
  }
  State->seen = revision;
  if (removeGone)
    for (auto shown = State->shown.begin(); shown != State->shown.end();) {
      if (alive.count(shown->first)) {
        ++shown;
        continue;
      }
      delete shown->second.widget.data();  // its children's widgets go with it
      shown = State->shown.erase(shown);
    }
  std::set<HWND> restack;
  for (const Window& window : changed) {
    auto shown = State->shown.find(window.handle);
    if (shown == State->shown.end()) {
      QWidget* parent = nullptr;
      if (!IsTopLevel(window)) {
        auto parentShown = State->shown.find(window.parent);
        if (parentShown == State->shown.end() || !parentShown->second.widget) continue;  // no window to sit in
        parent = parentShown->second.widget;
        restack.insert(window.parent);
      }
      QWidget* made = MakeWidget(window, parent);
      shown = State->shown.emplace(window.handle, Shown{made, 0, window.parent}).first;
    }
    if (!shown->second.widget) continue;
    ShowState(shown->second.widget, window);
    shown->second.revision = window.revision;
  }
  for (HWND parent : restack) Restack(parent);
  for (auto& [handle, label] : labels)
    if (QWidget* widget = WidgetOfWindow(handle); widget && widget->accessibleName() != label) widget->setAccessibleName(label);
  for (auto& [handle, shown] : State->shown)
    if (shown.widget) GreyWithBuddy(shown.widget);
  if (focus != State->focus) ShowFocus(focus);
}

void ShowFocus(HWND focus) {
  State->focus = focus;
  auto shown = State->shown.find(focus);
  if (shown != State->shown.end() && shown->second.widget) shown->second.widget->setFocus(Qt::OtherFocusReason);
}

int ShowMessageBox(const MessageBoxCall& call) {
  if (QThread::currentThread() != State->anchor->thread()) {
    int answer = IDCANCEL;
    QMetaObject::invokeMethod(State->anchor, [&] { answer = ShowMessageBox(call); }, Qt::BlockingQueuedConnection);
    return answer;
  }
  QWidget* owner = WidgetOfWindow(call.owner);
  QMessageBox box(owner ? owner->window() : nullptr);
  box.setWindowModality(Qt::ApplicationModal);
  box.setWindowTitle(ScreenText(call.caption));
  box.setTextFormat(Qt::PlainText);
  box.setText(ScreenText(call.text));
  switch (call.style & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
  }
  switch (call.style & MB_TYPEMASK) {
    case MB_OKCANCEL:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      box.setDefaultButton(QMessageBox::Ok);
      box.setEscapeButton(QMessageBox::Cancel);
      break;
    case MB_YESNOCANCEL:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      box.setDefaultButton(QMessageBox::Yes);
      box.setEscapeButton(QMessageBox::Cancel);
      break;
    case MB_YESNO:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.setDefaultButton(QMessageBox::Yes);
      break;
    default:
      box.setStandardButtons(QMessageBox::Ok);
      box.setDefaultButton(QMessageBox::Ok);
      box.setEscapeButton(QMessageBox::Ok);
  }
  // Windows centres a message box on its owner window; Qt's own placement and the window manager's may not.
  if (owner)
    QTimer::singleShot(0, &box, [&box, owner] {
      QRect frame = box.frameGeometry();
      box.move(owner->window()->frameGeometry().center() - (frame.center() - frame.topLeft()));
    });
  State->busy++;
  box.exec();
  State->busy--;
  switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Ok: return IDOK;
    default: return (call.style & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
  }
}

RECT ToRect(const QRect& rect) { return RECT{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()}; }

}  // namespace

void AfterInput() { Sync(false); }

void ShowModelFocus() {
  if (State) ShowFocus(GetFocus());
}

void StartView() {
  if (State) return;
  State = new ViewState;
  State->anchor = new QObject;
  UseClassicLook();
  static bool rolesInstalled = false;
  if (!rolesInstalled) InstallAccessibleRoles();
  rolesInstalled = true;
  qApp->installEventFilter(new KeyboardCues(State->anchor));
  qApp->installEventFilter(new FocusOnPress(State->anchor));
  auto* timer = new QTimer(State->anchor);
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [] {
    if (ModelRevision() != State->seen) Sync(State->busy == 0);
    DumpWindowsIfChanged();
  });
  timer->start();
  QGuiApplication::setQuitOnLastWindowClosed(false);  // the program ends by its quit message
  if (QScreen* screen = QGuiApplication::primaryScreen()) SetScreen(ToRect(screen->geometry()), ToRect(screen->availableGeometry()));

  EventPump pump;
  pump.wait = [](int timeoutMs) {
    QEventLoop loop;
    QEventLoop* outer = State->waiting;
    State->waiting = &loop;
    if (timeoutMs >= 0) QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    State->waiting = outer;
  };
  QObject* anchor = State->anchor;
  pump.wake = [anchor] {
    QMetaObject::invokeMethod(anchor, [] {
      ProcessSentMessages();
      if (State && State->waiting) State->waiting->quit();
    }, Qt::QueuedConnection);
  };
  AttachEventPump(pump);
  SetMessageBoxPresenter(ShowMessageBox);
  Sync(true);
}

void StopView() {
  if (!State) return;
  AttachEventPump(EventPump());
  SetMessageBoxPresenter(nullptr);
  for (auto& [handle, shown] : State->shown) delete shown.widget.data();
  delete State->anchor;
  delete State;
  State = nullptr;
}

void SyncView() { Sync(true); }

QWidget* WidgetOfWindow(HWND window) {
  if (!State) return nullptr;
  auto shown = State->shown.find(window);
  return shown == State->shown.end() ? nullptr : shown->second.widget.data();
}

}  // namespace vq
