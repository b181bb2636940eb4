// The interaction sequences on the Linux build: the program's own start-up and panel on the window model, shown by
// the Qt view (offscreen), each step arriving as a person's input arrives from the window system (Qt's test
// input, with the window's own routing to the focused widget, the open list or the widget under the pointer).
//
//   interaction_run SEQUENCES-FILE      prints each sequence's state and what Purge would take
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include "automation.h"
#include "config/window_handles.h"
#include "message_box.h"
#include "panel_state.h"
#include "resources/resource.h"
#include "sequence.h"
#include "view.h"
#include "view_widgets.h"

namespace {

QWidget* Widget(int id) { return vq::WidgetOfWindow(GetDlgItem(PanelWindow, id)); }

// Handles what the input left to do: posted messages, the view's updates.
void Settle() {
  vq::PumpMessagesUntil([] { return false; }, 5);
  vq::SyncView();
}

// Where a target is: a widget and a point in it; no widget when the target is not on the screen.
struct Spot {
  QWidget* widget = nullptr;
  QPoint at;
};

Spot Locate(const Target& target) {
  switch (target.kind) {
    case Target::Control: {
      QWidget* widget = Widget(target.id);
      return widget ? Spot{widget, widget->rect().center()} : Spot{};
    }
    case Target::RowTick:
    case Target::RowText: {
      auto* list = qobject_cast<QTreeWidget*>(Widget(IDC_PATHLIST));
      QTreeWidgetItem* row = list ? list->topLevelItem(target.number) : nullptr;
      if (!row) return {};
      QRect rect = list->visualItemRect(row);
      QPoint at = target.kind == Target::RowTick ? vq::TickBoxOf(list, row).center() : rect.center();
      // Only a row the list shows whole: a row cut by the list's edge is a target of the list's empty part.
      if (rect.top() < 0 || rect.bottom() >= list->viewport()->height()) return {};
      return {list->viewport(), at};
    }
    case Target::ListEmpty: {
      auto* list = qobject_cast<QTreeWidget*>(Widget(IDC_PATHLIST));
      return {list->viewport(), QPoint(list->viewport()->width() / 2, list->viewport()->height() - 3)};
    }
    case Target::ArrowUp:
    case Target::ArrowDown: {
      QWidget* arrows = Widget(target.id == IDC_MONTHS ? IDC_MONTHS_SPIN : IDC_DAYS_SPIN);
      int y = target.kind == Target::ArrowUp ? arrows->height() / 4 : arrows->height() * 3 / 4;
      return {arrows, QPoint(arrows->width() / 2, y)};
    }
    case Target::Item: {
      auto* combo = qobject_cast<QComboBox*>(Widget(IDC_AGECOMBO));
      QAbstractItemView* view = combo->view();
      if (!view->window()->isVisible() || target.number >= combo->count()) return {};
      return {view->viewport(), view->visualRect(combo->model()->index(target.number, 0)).center()};
    }
    case Target::PanelEmpty:
      return {vq::WidgetOfWindow(PanelWindow), QPoint(4, 4)};
    case Target::Status: {
      QWidget* bar = vq::WidgetOfWindow(StatusBar);
      return {bar, bar->rect().center()};
    }
  }
  return {};
}

Qt::KeyboardModifiers Held(const Step& step) {
  Qt::KeyboardModifiers held;
  if (step.ctrl) held |= Qt::ControlModifier;
  if (step.shift) held |= Qt::ShiftModifier;
  if (step.alt) held |= Qt::AltModifier;
  return held;
}

// The window the keyboard's input goes to: the one the window system has focused, else the main window.
QWindow* KeyWindow() {
  QWindow* focus = QGuiApplication::focusWindow();
  return focus ? focus : vq::WidgetOfWindow(MainWindow)->windowHandle();
}

// A key by its name in the sequences; false when there is none such.
bool PressKey(const std::string& name, Qt::KeyboardModifiers held) {
  static const std::pair<const char*, Qt::Key> named[] = {
      {"Space", Qt::Key_Space},   {"Return", Qt::Key_Return}, {"Escape", Qt::Key_Escape},     {"Tab", Qt::Key_Tab},
      {"Up", Qt::Key_Up},         {"Down", Qt::Key_Down},     {"Left", Qt::Key_Left},         {"Right", Qt::Key_Right},
      {"Home", Qt::Key_Home},     {"End", Qt::Key_End},       {"PageUp", Qt::Key_PageUp},     {"PageDown", Qt::Key_PageDown},
      {"F4", Qt::Key_F4},         {"Delete", Qt::Key_Delete}, {"BackSpace", Qt::Key_Backspace}};
  for (const auto& [word, key] : named)
    if (name == word) {
      QString text = key == Qt::Key_Space ? " " : key == Qt::Key_Return ? "\r" : key == Qt::Key_Escape ? "\x1b"
                     : key == Qt::Key_Tab ? "\t" : key == Qt::Key_Backspace ? "\b" : "";
      if (held & (Qt::ControlModifier | Qt::AltModifier)) text.clear();
      QTest::sendKeyEvent(QTest::Press, KeyWindow(), key, text, held);
      QTest::sendKeyEvent(QTest::Release, KeyWindow(), key, text, held);
      return true;
    }
  if (name.size() != 1) return false;
  char c = name[0];
  if (c >= 'A' && c <= 'Z') held |= Qt::ShiftModifier;
  Qt::Key key = static_cast<Qt::Key>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  QString text;
  if (!(held & (Qt::ControlModifier | Qt::AltModifier))) text = QString(QChar(c));
  else if (held & Qt::ControlModifier && key >= Qt::Key_A && key <= Qt::Key_Z) text = QString(QChar(key - Qt::Key_A + 1));
  QTest::sendKeyEvent(QTest::Press, KeyWindow(), key, text, held);
  QTest::sendKeyEvent(QTest::Release, KeyWindow(), key, text, held);
  return true;
}

void Click(const Step& step) {
  Spot spot = Locate(step.target);
  if (!spot.widget) return;
  static const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
  QWidget* top = spot.widget->window();
  QPoint at = spot.widget->mapTo(top, spot.at);
  if (step.kind == Step::DoubleClick) QTest::mouseDClick(top->windowHandle(), buttons[step.button], {}, at);
  else QTest::mouseClick(top->windowHandle(), buttons[step.button], {}, at);
}

// The wheel over a widget: delivered there as the window system delivers it, passed up to its parents when it
// leaves it.
void Wheel(const Step& step) {
  Spot spot = Locate(step.target);
  if (!spot.widget) return;
  QWidget* under = spot.widget->childAt(spot.at);
  QPoint at = under ? under->mapFrom(spot.widget, spot.at) : spot.at;
  QWidget* receiver = under ? under : spot.widget;
  QWheelEvent wheel(QPointF(at), QPointF(receiver->mapToGlobal(at)), QPoint(), QPoint(0, 120 * step.notches),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  // As the window system's event arrives (sendEvent would make it the program's own, which is not passed up).
  QSpontaneKeyEvent::setSpontaneous(&wheel);
  qApp->notify(receiver, &wheel);
}

void Carry(const Step& step) {
  switch (step.kind) {
    case Step::Key:
      PressKey(step.text, Held(step));
      break;
    case Step::Type:
      for (char c : step.text) {
        if (c == ':') QTest::keyClick(KeyWindow(), Qt::Key_Colon, Qt::ShiftModifier);
        else if (c == '\\') QTest::keyClick(KeyWindow(), Qt::Key_Backslash);
        else if (c == ' ') PressKey("Space", {});
        else PressKey(std::string(1, c), {});
      }
      break;
    case Step::Click:
    case Step::DoubleClick:
      Click(step);
      break;
    case Step::Wheel:
      Wheel(step);
      break;
    case Step::Paste:
      QGuiApplication::clipboard()->setText(QString::fromStdString(step.text));
      PressKey("v", Qt::ControlModifier);
      break;
    case Step::Wait:
      QTest::lastMouseTimestamp += 2000;
      QTest::qWait(1100);
      break;
  }
}

// Carries out the steps from `first` on. A step that opens a menu of its own waits in the menu's loop, as the
// person's next step finds it: the steps after it are then carried out from inside that loop.
void CarryFrom(const std::vector<Step>& steps, size_t first) {
  for (size_t i = first; i < steps.size(); i++) {
    bool done = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (!QApplication::activePopupWidget() || QApplication::activePopupWidget()->inherits("QComboBoxPrivateContainer")) return;
      watch.stop();
      CarryFrom(steps, i + 1);
      done = true;
    });
    watch.start();
    Carry(steps[i]);
    watch.stop();
    Settle();
    if (done) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Sequence> sequences;
  if (!ReadSequencesOfCommandLine(argc, argv, &sequences)) return 2;
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  vq::StartView();
  std::string caption, text;
  vq::SetMessageBoxResponder([&](const vq::MessageBoxCall& call) {
    if (caption.empty()) caption = call.caption, text = call.text;
    return (call.style & MB_TYPEMASK) == MB_YESNOCANCEL ? IDCANCEL : IDOK;
  });
  for (const Sequence& sequence : sequences) {
    printf("sequence %s\n", sequence.name.c_str());
    if (!OpenProgramOn(sequence.folders)) {
      printf("not opened\n");
      return 1;
    }
    vq::SyncView();
    QWidget* frame = vq::WidgetOfWindow(MainWindow);
    frame->activateWindow();
    vq::PumpMessagesUntil([frame] { return frame->isActiveWindow(); }, 5000);
    Settle();
    CarryFrom(sequence.steps, 0);
    if (ProgramClosed()) {
      printf("closed\n");
    } else {
      PrintPanelState(stdout);
      caption.clear();
      PressPurge();
      PrintPurgeOutcome(stdout, caption, text);
    }
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    CloseProgramWindow();
    Settle();
    fflush(stdout);
  }
  vq::StopView();
  return 0;
}
