// The Qt view on the offscreen platform: the panel at its template geometry, real input reaching the
// procedures, modal message boxes, worker updates on screen, the close box, and a screenshot.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <atomic>
#include <functional>
#include <thread>

#include "automation.h"
#include "resource_program.h"
#include "support/control_cases.h"
#include "resources/resource.h"
#include "view.h"
#include "view_style.h"
#include "view_widgets.h"
#include "win32.h"

namespace {

// What the two window procedures below received, in order of arrival, for Saw() to search. The
// vector has no lock, so both procedures must run on the UI thread, where messages sent from a
// worker are carried out too. A test that checks for the absence of a message counts from the last
// clear().
std::vector<MSG> Seen;
// Becomes true when WM_USER + 9 is handled on the UI thread; a procedure run directly on the
// sending thread would store false. It is atomic because such a run would write it while the UI
// thread polls it.
std::atomic<bool> CrossThreadHandled{false};
std::thread::id UiThread;

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Seen.push_back(MSG{window, message, wParam, lParam, 0, {0, 0}});
  if (message == WM_USER + 9) CrossThreadHandled = std::this_thread::get_id() == UiThread;
  return DefWindowProcA(window, message, wParam, lParam);
}

INT_PTR CALLBACK PanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
  Seen.push_back(MSG{panel, message, wParam, lParam, 0, {0, 0}});
  // By the dialog procedure convention, nonzero for WM_INITDIALOG accepts the default focus, and
  // zero for other messages leaves them to the dialog's default handling.
  return message == WM_INITDIALOG;
}

int Count(HWND window, UINT message, WPARAM wParam) {
  int count = 0;
  for (const MSG& each : Seen) count += each.hwnd == window && each.message == message && each.wParam == wParam;
  return count;
}

bool Saw(HWND window, UINT message, WPARAM wParam) { return Count(window, message, wParam) > 0; }

// sendEvent() runs the widget's handlers before it returns, so a test can look at Seen right after
// a click. The release carries NoButton as its held buttons, because Qt reports the state after
// the event.
void Click(QWidget* widget) {
  QPointF centre = QRectF(widget->rect()).center();
  QPointF global = widget->mapToGlobal(centre);
  QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QApplication::sendEvent(widget, &release);
}

// The line edit inserts the event's text; the key code is simply the character's code point. For
// digits this equals Qt's key code, while a lower-case x gives 0x78 and not Qt::Key_X (0x58).
void Type(QWidget* widget, const QString& keys) {
  for (QChar key : keys) {
    QKeyEvent press(QEvent::KeyPress, key.unicode(), Qt::NoModifier, QString(key));
    QKeyEvent release(QEvent::KeyRelease, key.unicode(), Qt::NoModifier, QString(key));
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
  }
}

// The wheel over a widget's middle (steps > 0: towards the person), as the window system delivers it: passed up
// to the parents while a widget leaves it.
void Wheel(QWidget* widget, int steps) {
  QPointF centre = QRectF(widget->rect()).center();
  QWidget* under = widget->childAt(centre.toPoint());
  QWidget* receiver = under ? under : widget;
  QPointF at = receiver->mapFrom(widget, centre);
  QWheelEvent wheel(at, receiver->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&wheel);
  qApp->notify(receiver, &wheel);
}

// The coordinates are image pixels; they match widget coordinates only while the device pixel
// ratio is 1.
QColor PixelOf(QWidget* widget, int x, int y) { return widget->grab().toImage().pixelColor(x, y); }

// Gives null when the window has no widget or when its widget is not a W, so a cast that succeeds
// also proves the kind of widget behind a control.
template <typename W>
W* Shown(HWND window) {
  return qobject_cast<W*>(vq::WidgetOfWindow(window));
}

// The program's window layout: a main window with a status bar, and the options panel as its child.
class ViewTest : public ::testing::Test {
 protected:
  // The platform must be chosen before QApplication is constructed, since that is when Qt loads
  // its platform plugin. argc and argv are static because QApplication keeps referring to them
  // after this function returns.
  static void SetUpTestSuite() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "view_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    // The thread that constructs QApplication is Qt's GUI thread, and the test bodies run on it as
    // well. MainProc compares against this id.
    UiThread = std::this_thread::get_id();
    WNDCLASSEXA windowClass{sizeof(WNDCLASSEXA), CS_HREDRAW | CS_VREDRAW, MainProc, 0, 0, GetModuleHandleA(nullptr),
                            LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_APP)), LoadCursorA(nullptr, IDC_ARROW),
                            reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), nullptr, "View Test Class", nullptr};
    // Registered once for the suite, because a class name can be registered only once per module;
    // each test then makes its own window of this class.
    RegisterClassExA(&windowClass);
  }

  // The view starts before the first window is made, and main is made before the status bar and
  // the panel, which need it as their parent. Seen is cleared before the windows are created, so
  // their creation messages are still in it when a test body begins.
  void SetUp() override {
    vq::StartView();
    Seen.clear();
    main = CreateWindowExA(0, "View Test Class", "Velmora Q Data-File Cleaning...", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                           20, 10, 456, 480, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    status = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 454, 456, 26, main, nullptr,
                             nullptr, nullptr);
    panel = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_OPTIONS), main, PanelProc, 0);
    ASSERT_NE(panel, nullptr);
    FillList();
    ShowWindow(main, SW_SHOWNORMAL);
    vq::SyncView();
    QWidget* frame = vq::WidgetOfWindow(main);
    frame->activateWindow();
    // Qt gives a widget the keyboard focus only in an active window, and several tests depend on
    // focus, so activation is awaited here. The second argument bounds the wait.
    vq::PumpMessagesUntil([frame] { return frame->isActiveWindow(); }, 5000);
  }

  void TearDown() override {
    vq::SetMessageBoxResponder(nullptr);
    // The close box test has already destroyed the main window by now, hence the check. Destroying
    // main takes its child windows, the status bar and the panel, with it.
    if (IsWindow(main)) DestroyWindow(main);
    vq::StopView();
  }

  void FillList() {
    FillPanelForCases(panel);
    SendDlgItemMessageA(panel, IDC_ALLFILES, BM_SETCHECK, BST_CHECKED, 0);
  }

  HWND item(int id) const { return GetDlgItem(panel, id); }

  HWND main = nullptr;
  HWND status = nullptr;
  HWND panel = nullptr;
};

TEST_F(ViewTest, PanelAtTemplateGeometryWithTextsTitleAndIcon) {
  QWidget* frame = vq::WidgetOfWindow(main);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->isWindow());
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(frame->windowTitle(), "Velmora Q Data-File Cleaning...");
  EXPECT_FALSE(frame->windowIcon().isNull());
  RECT client;
  GetClientRect(main, &client);
  // The widget stands for the client area alone; the caption and borders belong to the platform's
  // window and are not part of its size.
  EXPECT_EQ(frame->size(), QSize(client.right, client.bottom));
  EXPECT_EQ(frame->minimumSize(), frame->maximumSize()) << "no resizing";
  EXPECT_FALSE(frame->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(frame->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(frame->windowFlags() & Qt::WindowCloseButtonHint);

  EXPECT_EQ(vq::WidgetOfWindow(panel)->geometry(), QRect(0, 0, 450, 436));
  // Walking the template itself means that a control added to the dialog is checked without a
  // change here. The expected rectangle adds half the divisor before dividing, which rounds: 7
  // units across give (42 + 2) / 4 = 11 pixels for an exact 10.5.
  for (const vq::ControlTemplate& control : vq::ProgramResources().dialogs.at(IDD_OPTIONS).controls) {
    SCOPED_TRACE("control " + std::to_string(control.id));
    QWidget* widget = vq::WidgetOfWindow(item(control.id));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parentWidget(), vq::WidgetOfWindow(panel));
    // Dialog units to pixels for the 8-point template font: 6/4 across and 13/8 down, rounded.
    QRect expected((control.x * 6 + 2) / 4, (control.y * 13 + 4) / 8, (control.cx * 6 + 2) / 4, (control.cy * 13 + 4) / 8);
    // A combo box's height in a template includes its dropped list, so the closed box is compared
    // with its own fixed height instead.
    if (control.id == IDC_AGECOMBO) expected.setHeight(21);
    EXPECT_EQ(widget->geometry(), expected);
    // Stop is the one control expected to start disabled.
    EXPECT_EQ(widget->isEnabled(), control.id != IDC_STOP);
  }
  EXPECT_EQ(Shown<QRadioButton>(item(IDC_PREVIOUS))->text(), "Previous version files");
  EXPECT_EQ(Shown<QPushButton>(item(IDC_PURGE))->text(), "Purge");
  EXPECT_EQ(Shown<QLabel>(item(IDC_MONTHS_LABEL))->text(), "Month(s)");
  EXPECT_EQ(Shown<QComboBox>(item(IDC_AGECOMBO))->currentText(), "Not accessed");
  auto* list = Shown<QTreeWidget>(item(IDC_PATHLIST));
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->isHeaderHidden());
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->topLevelItem(0)->text(0), "D:\\archive");
  EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Checked);
  EXPECT_EQ(vq::WidgetOfWindow(status)->geometry(), QRect(0, 454, 456, 26));
}

TEST_F(ViewTest, RealInputReachesTheProcedures) {
  Seen.clear();
  Click(Shown<QPushButton>(item(IDC_PURGE)));
  EXPECT_TRUE(Saw(panel, WM_COMMAND, MAKEWPARAM(IDC_PURGE, BN_CLICKED))) << "a mouse click on Purge";

  Click(Shown<QRadioButton>(item(IDC_PREVIOUS)));
  EXPECT_TRUE(Saw(panel, WM_COMMAND, MAKEWPARAM(IDC_PREVIOUS, BN_CLICKED)));
  // The group is checked on both sides: the window state that the program reads, and then the
  // widget that a person sees. FillList() had checked the all-files button, so the click must also
  // clear that one.
  EXPECT_EQ(IsDlgButtonChecked(panel, IDC_PREVIOUS), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(panel, IDC_ALLFILES), static_cast<UINT>(BST_UNCHECKED)) << "one group";
  EXPECT_FALSE(Shown<QRadioButton>(item(IDC_ALLFILES))->isChecked()) << "the screen follows";

  Click(Shown<QPushButton>(item(IDC_STOP)));
  EXPECT_FALSE(Saw(panel, WM_COMMAND, MAKEWPARAM(IDC_STOP, BN_CLICKED))) << "Stop is disabled";

  SendDlgItemMessageA(panel, IDC_MONTHS, EM_LIMITTEXT, 2, 0);
  QLineEdit* months = Shown<QLineEdit>(item(IDC_MONTHS));
  months->setFocus(Qt::MouseFocusReason);  // what Qt does for a person's click into the box
  // Traced: 1 is taken, x is refused as no digit, 2 makes "12", and 3 would be a third character
  // where EM_LIMITTEXT allows two.
  Type(months, "1x23");
  EXPECT_TRUE(Saw(panel, WM_COMMAND, MAKEWPARAM(IDC_MONTHS, EN_CHANGE)));
  char text[16];
  GetDlgItemTextA(panel, IDC_MONTHS, text, sizeof text);
  EXPECT_STREQ(text, "12") << "a letter and a third digit are refused";
  EXPECT_EQ(months->text(), "12");
  EXPECT_EQ(GetFocus(), item(IDC_MONTHS));

  Seen.clear();
  QTreeWidgetItem* row = Shown<QTreeWidget>(item(IDC_PATHLIST))->topLevelItem(0);
  row->setCheckState(0, Qt::Unchecked);  // what Qt does for a click on the check box
  // The tick box lives in the state image: 1 is unticked, 2 ticked. The change made in the widget
  // must have been carried back to the list view's own state.
  EXPECT_EQ(SendDlgItemMessageA(panel, IDC_PATHLIST, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
  EXPECT_TRUE(Saw(panel, WM_NOTIFY, IDC_PATHLIST));

  QComboBox* combo = Shown<QComboBox>(item(IDC_AGECOMBO));
  // Qt emits activated() for a user's choice but not when code calls setCurrentIndex(), so the
  // signal itself is raised to take the user's path.
  emit combo->activated(1);  // what Qt emits for a choice from the dropped list
  EXPECT_TRUE(Saw(panel, WM_COMMAND, MAKEWPARAM(IDC_AGECOMBO, CBN_SELCHANGE)));
  EXPECT_EQ(SendDlgItemMessageA(panel, IDC_AGECOMBO, CB_GETCURSEL, 0, 0), 1);
}

// A person's keys and clicks on the folder list, each case from a fresh list (both rows ticked, none focused),
// answered as the Windows list view answers them (the table is the Windows build's too).
TEST_F(ViewTest, ListKeysAndClicksAsTheWindowsListView) {
  QTreeWidget* list = Shown<QTreeWidget>(item(IDC_PATHLIST));
  QWidget* viewport = list->viewport();
  auto spot = [list, viewport](const ListStep& step) {
    QTreeWidgetItem* row = list->topLevelItem(step.row);
    if (step.spot == ListSpot::Empty) return QPoint(viewport->width() / 2, viewport->height() - 3);
    return step.spot == ListSpot::TickBox ? vq::TickBoxOf(list, row).center() : list->visualItemRect(row).center();
  };
  auto mouse = [viewport](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
  };
  unsigned long typedAt = 0;  // key times: each case's keys within the type-ahead time, the cases far apart
  auto key = [list, &typedAt](ListKey which) {
    static const int codes[] = {Qt::Key_Space, Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_D};
    QString text = which == ListKey::D ? "d" : which == ListKey::Space ? " " : "";
    QKeyEvent press(QEvent::KeyPress, codes[static_cast<int>(which)], Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, codes[static_cast<int>(which)], Qt::NoModifier, text);
    press.setTimestamp(typedAt += 10);
    QApplication::sendEvent(list, &press);
    QApplication::sendEvent(list, &release);
  };
  for (const ListCase& c : ListCases()) {
    typedAt += 10000;
    for (int row = 0; row < 2; row++) {
      LVITEMA state{};
      state.stateMask = LVIS_STATEIMAGEMASK | LVIS_SELECTED | LVIS_FOCUSED;
      state.state = INDEXTOSTATEIMAGEMASK(2);
      SendMessageA(item(IDC_PATHLIST), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
    }
    vq::SyncView();
    list->setFocus(Qt::TabFocusReason);
    for (const ListStep& step : c.steps) switch (step.kind) {
        case ListStep::Key: key(step.key); break;
        case ListStep::Press: mouse(QEvent::MouseButtonPress, spot(step), Qt::LeftButton, Qt::LeftButton); break;
        case ListStep::Move: mouse(QEvent::MouseMove, spot(step), Qt::NoButton, Qt::LeftButton); break;
        case ListStep::Release: mouse(QEvent::MouseButtonRelease, spot(step), Qt::LeftButton, Qt::NoButton); break;
        case ListStep::DoubleClick: mouse(QEvent::MouseButtonDblClick, spot(step), Qt::LeftButton, Qt::LeftButton); break;
        case ListStep::RightClick:
          mouse(QEvent::MouseButtonPress, spot(step), Qt::RightButton, Qt::RightButton);
          mouse(QEvent::MouseButtonRelease, spot(step), Qt::RightButton, Qt::NoButton);
          break;
      }
    ExpectListState(item(IDC_PATHLIST), c);
  }
}

// A list longer than it shows: rows of the Windows list view's height, Page Down to the last row shown whole and then
// a page minus a row on, Page Up back to the first row shown, the wheel three rows a notch, and a click on the row
// the list shows last after it (the figures Wine's list view gives the same panel).
TEST_F(ViewTest, PageKeysAndWheelAsTheWindowsListView) {
  HWND listHandle = item(IDC_PATHLIST);
  for (int i = 2; i < 40; i++) {
    std::string path = "D:\\Folder" + std::to_string(100 + i);
    LVITEMA row = {};
    row.mask = LVIF_TEXT;
    row.iItem = i;
    row.pszText = path.data();
    SendMessageA(listHandle, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&row));
  }
  vq::SyncView();
  auto* list = Shown<QTreeWidget>(listHandle);
  list->setFocus(Qt::MouseFocusReason);
  auto focused = [listHandle] {
    for (int row = 0; row < 40; row++)
      if (SendMessageA(listHandle, LVM_GETITEMSTATE, row, LVIS_FOCUSED)) return row;
    return -1;
  };
  auto key = [list](int code) {
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
    QApplication::sendEvent(list, &press);
  };
  ASSERT_EQ(list->visualItemRect(list->topLevelItem(0)).height(), 17);
  ASSERT_TRUE(vq::SelectListRow(listHandle, 0));
  key(Qt::Key_PageDown);
  EXPECT_EQ(focused(), 5) << "the last row shown whole";
  key(Qt::Key_PageDown);
  EXPECT_EQ(focused(), 10) << "a page minus a row on";
  key(Qt::Key_PageUp);
  EXPECT_EQ(focused(), 5) << "the first row shown";
  key(Qt::Key_Home);
  Wheel(list->viewport(), 1);  // a notch towards the person
  vq::SyncView();
  EXPECT_EQ(list->verticalScrollBar()->value(), 3) << "three rows a notch";
  QPoint bottom(list->viewport()->width() / 2, list->viewport()->height() - 3);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(bottom), QPointF(list->viewport()->mapToGlobal(bottom)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &press);
  EXPECT_EQ(focused(), 9) << "the row partly shown at the bottom";
  vq::SyncView();
  EXPECT_EQ(list->verticalScrollBar()->value(), 4) << "scrolled to show it whole";
}

// The combo box's open list, answered as the Windows combo box answers it (the table is the Windows build's too).
TEST_F(ViewTest, ComboListKeysAsTheWindowsComboBox) {
  QComboBox* combo = Shown<QComboBox>(item(IDC_AGECOMBO));
  QAbstractItemView* list = combo->view();
  auto key = [list](int code) {
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier);
    QApplication::sendEvent(list, &press);
    QApplication::sendEvent(list, &release);
  };
  auto clickElsewhere = [list] {
    QWidget* popup = list->window();
    QPointF outside(-40, -40);
    QMouseEvent press(QEvent::MouseButtonPress, outside, popup->mapToGlobal(outside), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(popup, &press);
  };
  auto clickItem = [list](int row) {
    QPoint at = list->visualRect(list->model()->index(row, 0)).center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, QPointF(at), QPointF(list->viewport()->mapToGlobal(at)), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(list->viewport(), &event);
    }
  };
  for (const ComboListCase& c : ComboListCases()) {
    SendDlgItemMessageA(panel, IDC_AGECOMBO, CB_SETCURSEL, 0, 0);
    vq::SyncView();
    combo->setFocus(Qt::MouseFocusReason);
    combo->showPopup();
    ASSERT_TRUE(list->window()->isVisible()) << c.interaction;
    Seen.clear();
    for (ComboStep step : c.steps) switch (step) {
        case ComboStep::Down: key(Qt::Key_Down); break;
        case ComboStep::Up: key(Qt::Key_Up); break;
        case ComboStep::Escape: key(Qt::Key_Escape); break;
        case ComboStep::Return: key(Qt::Key_Return); break;
        case ComboStep::ClickElsewhere: clickElsewhere(); break;
        case ComboStep::ClickSecondItem: clickItem(1); break;
      }
    EXPECT_FALSE(list->window()->isVisible()) << c.interaction << ": the list closed";
    EXPECT_EQ(SendDlgItemMessageA(panel, IDC_AGECOMBO, CB_GETCURSEL, 0, 0), c.shown) << c.interaction;
    EXPECT_EQ(combo->currentIndex(), c.shown) << c.interaction << ": the field shows it";
    EXPECT_EQ(Count(panel, WM_COMMAND, MAKEWPARAM(IDC_AGECOMBO, CBN_SELCHANGE)), c.selChanges) << c.interaction;
    EXPECT_EQ(Count(panel, WM_COMMAND, MAKEWPARAM(IDC_AGECOMBO, CBN_CLOSEUP)), 1) << c.interaction;
  }
}

// Keys and clicks in the age boxes that Qt's line edit and the Windows edit control answer differently (the table
// is the Windows build's too).
TEST_F(ViewTest, EditKeysAsTheWindowsEditControl) {
  QLineEdit* box = nullptr;  // the case's box
  auto key = [&box](EditKey which) {
    static const QKeyCombination keys[] = {Qt::CTRL | Qt::Key_V, Qt::CTRL | Qt::Key_A, Qt::CTRL | Qt::Key_Backspace,
                                           Qt::CTRL | Qt::Key_K, Qt::CTRL | Qt::Key_U, Qt::SHIFT | Qt::Key_Delete,
                                           QKeyCombination(Qt::Key_Return), QKeyCombination(Qt::Key_Backspace)};
    QKeyCombination combination = keys[static_cast<int>(which)];
    QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers(),
                    which == EditKey::Return ? QString("\r") : which == EditKey::Backspace ? QString("\b") : QString());
    QApplication::sendEvent(box, &press);
  };
  auto middleClick = [&box] {
    QPointF at(3, box->height() / 2);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, at, box->mapToGlobal(at), Qt::MiddleButton,
                        type == QEvent::MouseButtonPress ? Qt::MiddleButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(box, &event);
    }
  };
  for (const EditCase& c : EditCases()) {
    int id = c.days ? IDC_DAYS : IDC_MONTHS;
    SetDlgItemTextA(panel, id, c.start);
    vq::SyncView();
    box = Shown<QLineEdit>(item(id));
    box->setFocus(Qt::MouseFocusReason);
    for (const EditStep& step : c.steps) switch (step.kind) {
        case EditStep::SelectAll: box->selectAll(); break;
        case EditStep::CaretHome: box->home(false); break;
        case EditStep::CaretEnd: box->end(false); break;
        case EditStep::Clipboard: QGuiApplication::clipboard()->setText(step.text); break;
        case EditStep::Key: key(step.key); break;
        case EditStep::Type: Type(box, step.text); break;
        case EditStep::MiddleClick: middleClick(); break;
      }
    char text[16] = {};
    GetDlgItemTextA(panel, id, text, sizeof text);
    EXPECT_STREQ(text, c.expected) << c.interaction;
    EXPECT_EQ(box->text(), QString(c.expected)) << c.interaction << ": the screen follows";
    if (c.clipboard) {
      EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboard) << c.interaction;
    }
  }
}

// An up-down control beside a disabled box has its arrows greyed and a real click on one does nothing, though the
// wheel over it still moves it, as the Windows control takes it; once the box is enabled the click moves it and
// gives the box the focus.
TEST_F(ViewTest, SpinnerArrowsAreGreyedAndInertWhileItsBoxIsDisabled) {
  HWND months = item(IDC_MONTHS);
  HWND spinner = CreateUpDownControl(WS_CHILD | WS_VISIBLE | WS_BORDER | UDS_ALIGNRIGHT | UDS_SETBUDDYINT, 10, 10, 50, 50,
                                     panel, 0, GetModuleHandleA(nullptr), months, 12, 1, 1);
  ASSERT_NE(spinner, nullptr);
  EnableWindow(months, FALSE);
  vq::SyncView();
  QWidget* arrows = vq::WidgetOfWindow(spinner);
  ASSERT_NE(arrows, nullptr);
  QList<QToolButton*> buttons = arrows->findChildren<QToolButton*>();
  ASSERT_EQ(buttons.size(), 2);
  EXPECT_FALSE(buttons[0]->isEnabled()) << "greyed with its box";
  Seen.clear();
  for (int i = 0; i < 3; i++) Click(buttons[0]);
  char text[16];
  GetWindowTextA(months, text, sizeof text);
  EXPECT_STREQ(text, "1") << "three clicks on the up arrow of a greyed box";
  EXPECT_FALSE(Saw(panel, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 2)));
  Wheel(arrows, -2);  // two notches away from the person
  GetWindowTextA(months, text, sizeof text);
  EXPECT_STREQ(text, "3") << "the wheel over the arrows";
  EXPECT_TRUE(Saw(panel, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 3)));

  EnableWindow(months, TRUE);
  vq::SyncView();
  EXPECT_TRUE(buttons[0]->isEnabled()) << "live again with its box";
  Click(buttons[0]);
  GetWindowTextA(months, text, sizeof text);
  EXPECT_STREQ(text, "4");
  EXPECT_TRUE(Saw(panel, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 4)));
  EXPECT_EQ(GetFocus(), months) << "a click on the arrows focuses the box";
}

// The wheel goes to the control under the pointer, focused or not, as Wine gives it: over the combo box it moves
// the choice while the list has the focus, and over an edit box it changes nothing though the combo box has the
// focus.
TEST_F(ViewTest, WheelGoesToTheControlUnderThePointer) {
  HWND combo = item(IDC_AGECOMBO);
  auto* shownCombo = Shown<QComboBox>(combo);
  auto* list = Shown<QTreeWidget>(item(IDC_PATHLIST));
  list->setFocus(Qt::MouseFocusReason);
  HWND listHandle = item(IDC_PATHLIST);
  ASSERT_TRUE(vq::PumpMessagesUntil([listHandle] { return GetFocus() == listHandle; }, 5000));
  Seen.clear();
  Wheel(shownCombo, 1);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1) << "the combo box under the pointer takes the wheel";
  EXPECT_TRUE(Saw(panel, WM_COMMAND, MAKEWPARAM(IDC_AGECOMBO, CBN_SELCHANGE)));
  EXPECT_EQ(GetFocus(), listHandle) << "and not the focus";

  shownCombo->setFocus(Qt::MouseFocusReason);
  Seen.clear();
  EnableWindow(item(IDC_MONTHS), TRUE);
  vq::SyncView();
  Wheel(Shown<QLineEdit>(item(IDC_MONTHS)), -1);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1) << "the focused combo box, the wheel over the months box";
  EXPECT_FALSE(Saw(panel, WM_COMMAND, MAKEWPARAM(IDC_AGECOMBO, CBN_SELCHANGE)));
}

// The classic look, read from the drawn pixels: the face colour behind the panel and in the status bar, the
// group box title on its etched line, the edges as the styles ask, and the list's selection only with focus.
TEST_F(ViewTest, ClassicLookAsWindowsDrawsIt) {
  const QColor face(212, 208, 200), white(255, 255, 255), black(0, 0, 0), shadow(128, 128, 128), darkShadow(64, 64, 64);
  const QColor highlight(10, 36, 106);
  QWidget* frame = vq::WidgetOfWindow(main);
  EXPECT_EQ(PixelOf(frame, 2, 2), face) << "panel";
  QWidget* statusBar = vq::WidgetOfWindow(status);
  EXPECT_EQ(PixelOf(statusBar, statusBar->width() / 2, statusBar->height() / 2), face) << "status bar";

  // The group box's line runs through the middle of its title; above it the panel shows.
  QWidget* group = nullptr;
  for (QWidget* child : vq::WidgetOfWindow(panel)->findChildren<QWidget*>())
    if (child->inherits("QGroupBox")) group = child;
  ASSERT_NE(group, nullptr);
  QImage box = group->grab().toImage();
  int line = -1;
  for (int y = 0; y < box.height() && line < 0; y++)
    if (box.pixelColor(0, y) == shadow) line = y;
  int titleMiddle = QFontMetrics(group->font()).height() / 2;
  EXPECT_NEAR(line, titleMiddle, 2) << "etched line at the title's middle";
  EXPECT_EQ(box.pixelColor(1, line + 1), white) << "etched: a light line under the dark one";

  // Edges, left border pixels halfway down: WS_EX_CLIENTEDGE and an edit box's WS_BORDER sunken (shadow,
  // then dark shadow), the list's WS_BORDER one flat dark line, the default push button's dark frame.
  struct EdgeCase {
    const char* name;
    int id;
    QColor outer, inner;
  };
  const EdgeCase edges[] = {
      {"months box (client edge)", IDC_MONTHS, shadow, darkShadow},
      {"days box (border)", IDC_DAYS, shadow, darkShadow},
      {"path list (border)", IDC_PATHLIST, black, white},
      {"Purge (default push button)", IDC_PURGE, black, white},
  };
  for (const EdgeCase& c : edges) {
    QWidget* widget = vq::WidgetOfWindow(item(c.id));
    int middle = widget->height() / 2;
    EXPECT_EQ(PixelOf(widget, 0, middle), c.outer) << c.name;
    EXPECT_EQ(PixelOf(widget, 1, middle), c.inner) << c.name;
  }

  // No LVS_SHOWSELALWAYS: the selected row is drawn only while the list has the focus.
  ASSERT_TRUE(vq::SelectListRow(item(IDC_PATHLIST), 1));
  auto* list = Shown<QTreeWidget>(item(IDC_PATHLIST));
  QRect row = list->visualItemRect(list->topLevelItem(1));
  QPoint inRow(row.right() - 10, row.center().y());
  Shown<QPushButton>(item(IDC_PURGE))->setFocus(Qt::MouseFocusReason);
  vq::SyncView();
  EXPECT_EQ(list->viewport()->grab().toImage().pixelColor(inRow), white) << "selection hidden without the focus";
  list->setFocus(Qt::MouseFocusReason);
  QImage rows = list->viewport()->grab().toImage();
  EXPECT_EQ(rows.pixelColor(inRow), highlight) << "selection shown with the focus";
  // The selected row is ticked: its tick box stays white inside, with the tick drawn in black on it.
  QRect tick = vq::TickBoxOf(list, list->topLevelItem(1));
  EXPECT_EQ(rows.pixelColor(tick.topLeft() + QPoint(2, 2)), white) << "inside the selected row's tick box";
  int tickPixels = 0;
  for (int x = tick.left() + 2; x < tick.right() - 1; x++)
    for (int y = tick.top() + 2; y < tick.bottom() - 1; y++) tickPixels += rows.pixelColor(x, y) == black;
  EXPECT_GE(tickPixels, 7) << "the tick on the selected row";

  // While a run disables the list, it stays white (its own background, not the face colour).
  EnableWindow(item(IDC_PATHLIST), FALSE);
  vq::SyncView();
  QPoint belowRows(row.center().x(), row.bottom() + 10);
  EXPECT_EQ(list->viewport()->grab().toImage().pixelColor(belowRows), white) << "the disabled list";
  EnableWindow(item(IDC_PATHLIST), TRUE);

  // The combo box's list drops below the box.
  auto* combo = Shown<QComboBox>(item(IDC_AGECOMBO));
  EnableWindow(item(IDC_AGECOMBO), TRUE);
  vq::SyncView();
  combo->showPopup();
  QWidget* popup = combo->view()->window();
  EXPECT_TRUE(popup->isVisible());
  // Its top line may share the box's bottom line, as on Windows.
  EXPECT_GE(popup->geometry().top(), combo->mapToGlobal(QPoint(0, combo->height() - 1)).y()) << "below, not over the box";
  combo->hidePopup();

  // Keyboard cues hidden until the keyboard is used: Purge focused by a click is drawn as without the focus; after
  // Alt its focus rectangle shows.
  auto* purge = Shown<QPushButton>(item(IDC_PURGE));
  list->setFocus(Qt::MouseFocusReason);
  QImage unfocused = purge->grab().toImage();
  purge->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(SendMessageA(main, WM_QUERYUISTATE, 0, 0), UISF_HIDEFOCUS | UISF_HIDEACCEL);
  EXPECT_EQ(purge->grab().toImage(), unfocused) << "no focus rectangle after a click";
  QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
  QApplication::sendEvent(purge, &alt);
  EXPECT_EQ(SendMessageA(item(IDC_PURGE), WM_QUERYUISTATE, 0, 0), 0) << "cues shown in the whole window";
  EXPECT_NE(purge->grab().toImage(), unfocused) << "the focus rectangle after Alt";
}

// The modal box shows the exact text, caption, icon and buttons; while it is open, a worker's message to a
// window procedure is still carried out by the UI thread.
TEST_F(ViewTest, ModalMessageBoxKeepsHandlingSentMessages) {
  CrossThreadHandled = false;
  std::thread worker;
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
  QFont textFont, buttonFont;
  bool buttonIcons = true;
  std::vector<QMessageBox::StandardButton> order;  // left to right
  QPoint boxCentre;
  QTimer poll;
  int waited = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    if (!worker.joinable()) worker = std::thread([&] { SendMessageA(main, WM_USER + 9, 0, 0); });
    if (!CrossThreadHandled && ++waited < 1000) return;
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    buttons = box->standardButtons();
    defaultButton = box->standardButton(box->defaultButton());
    textFont = box->findChild<QLabel*>("qt_msgbox_label")->font();
    buttonFont = box->button(QMessageBox::Yes)->font();
    buttonIcons = false;
    std::vector<std::pair<int, QMessageBox::StandardButton>> placed;
    for (QAbstractButton* button : box->buttons()) {
      buttonIcons = buttonIcons || !button->icon().isNull();
      placed.push_back({button->mapTo(box, QPoint(0, 0)).x(), box->standardButton(button)});
    }
    std::sort(placed.begin(), placed.end());
    for (auto& [x, which] : placed) order.push_back(which);
    boxCentre = box->frameGeometry().center();
    box->button(QMessageBox::No)->click();
  });
  poll.start(10);
  int answer = MessageBoxA(main, "Send all deleted files to Recycle Bin?", "Delete Confirmation", MB_ICONWARNING | MB_YESNOCANCEL);
  poll.stop();
  worker.join();
  EXPECT_TRUE(CrossThreadHandled) << "the worker's message ran on the UI thread during the modal box";
  EXPECT_EQ(answer, IDNO);
  EXPECT_EQ(title, "Delete Confirmation");
  EXPECT_EQ(text, "Send all deleted files to Recycle Bin?");
  EXPECT_EQ(icon, QMessageBox::Warning);
  EXPECT_EQ(buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_EQ(defaultButton, QMessageBox::Yes);
  // Windows' message box: the dialog font, text-only buttons in the order Yes, No, Cancel.
  const QFont dialog = vq::DialogFont();
  EXPECT_EQ(textFont, dialog) << textFont.toString().toStdString();
  EXPECT_EQ(buttonFont, dialog) << buttonFont.toString().toStdString();
  EXPECT_EQ(vq::WidgetOfWindow(item(IDC_PURGE))->font(), dialog) << "and in the panel";
  EXPECT_FALSE(buttonIcons);
  EXPECT_EQ(order, (std::vector<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}));
  // Centred on its owner window, as Windows places it.
  QPoint ownerCentre = vq::WidgetOfWindow(main)->frameGeometry().center();
  EXPECT_LE((boxCentre - ownerCentre).manhattanLength(), 2) << "box centre " << boxCentre.x() << "," << boxCentre.y()
                                                            << ", owner's " << ownerCentre.x() << "," << ownerCentre.y();
  ASSERT_EQ(vq::MessageBoxesShown().size(), 1u);
}

// Escape on a message box owned by the main window, then Space: the focus went back to the main window, as
// Windows activates the owner and DefWindowProc focuses it, so Space presses nothing (not Purge, which had it).
TEST_F(ViewTest, FocusReturnsToTheMainWindowWhenAMessageBoxCloses) {
  auto* purge = Shown<QPushButton>(item(IDC_PURGE));
  purge->setFocus(Qt::MouseFocusReason);
  ASSERT_EQ(GetFocus(), item(IDC_PURGE));
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box) return;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(box, &escape);
  });
  poll.start(10);
  EXPECT_EQ(MessageBoxA(main, "Send all deleted files to Recycle Bin?", "Delete Confirmation", MB_ICONWARNING | MB_YESNOCANCEL),
            IDCANCEL);
  poll.stop();
  QWidget* frame = vq::WidgetOfWindow(main);
  frame->activateWindow();  // what the window manager does once the box is gone
  ASSERT_TRUE(vq::PumpMessagesUntil([frame] { return frame->isActiveWindow(); }, 5000));
  vq::PumpMessagesUntil([] { return false; }, 100);  // Qt's own focus restoring is done
  EXPECT_EQ(GetFocus(), main);
  Seen.clear();
  QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : frame;
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent space(type, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(focused, &space);
  }
  EXPECT_FALSE(Saw(panel, WM_COMMAND, MAKEWPARAM(IDC_PURGE, BN_CLICKED))) << "Space after the box";
}

TEST_F(ViewTest, WorkerUpdatesReachTheScreenAndTheLoopEnds) {
  HWND bar = item(IDC_PROGRESS);
  // Each SendMessageA() here waits for the UI thread, so the worker makes progress only while the
  // pump below runs; joining it before the pump would block both threads.
  std::thread worker([&] {
    // The range packs the minimum 0 and the maximum 40 into lParam. Starting at 0, 25 steps of 1
    // end at 25, short of the maximum, so a lost or doubled step would show in the value.
    SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 40));
    SendMessageA(bar, PBM_SETSTEP, 1, 0);
    for (int i = 0; i < 25; i++) SendMessageA(bar, PBM_STEPIT, 0, 0);
    SetWindowTextA(status, "D:\\Data\\Work");
    EnableWindow(item(IDC_PURGE), FALSE);
    // Posted and not sent, so the worker does not wait for it. It also tests the queue, where the
    // calls before it were sent messages.
    PostMessageA(main, WM_USER + 3, 0, 0);
  });
  auto* shownBar = Shown<QProgressBar>(bar);
  auto* shownStatus = Shown<QLabel>(status);
  // The condition reads the widgets and Seen on the UI thread between messages, and holds once all
  // the worker's changes have arrived, in whatever order they reach the screen.
  EXPECT_TRUE(vq::PumpMessagesUntil([&] {
    return shownBar->value() == 25 && shownBar->maximum() == 40 && shownStatus->text() == "D:\\Data\\Work" &&
           !vq::WidgetOfWindow(item(IDC_PURGE))->isEnabled() && Saw(main, WM_USER + 3, 0);
  }));
  worker.join();

  PostQuitMessage(4);
  MSG message;
  // GetMessageA() returns zero for WM_QUIT alone, which is what ends a message loop; the exit code
  // given to PostQuitMessage() comes back in wParam.
  EXPECT_FALSE(GetMessageA(&message, nullptr, 0, 0));
  EXPECT_EQ(message.wParam, 4u);
}

TEST_F(ViewTest, CloseBoxDestroysTheWindowAndScreenshot) {
  QWidget* frame = vq::WidgetOfWindow(main);
  QPixmap shot = frame->grab();
  EXPECT_EQ(shot.size(), frame->size());
  QString file = QString(VQ_BINARY_DIR) + "/tests/view_test_panel.png";
  EXPECT_TRUE(shot.save(file)) << file.toStdString();
  QImage image = shot.toImage();
  // One point lies on the bare panel and the other inside the folder list. In a blank picture both
  // would have the same colour.
  EXPECT_NE(image.pixel(5, 5), image.pixel(30, 35)) << "the panel and the list are drawn";

  Seen.clear();
  // The close request arrives as WM_CLOSE, which MainProc passes to DefWindowProcA(); its default
  // answer is to destroy the window, which sends WM_DESTROY. Both are in Seen by the time close()
  // returns.
  frame->close();
  EXPECT_TRUE(Saw(main, WM_CLOSE, 0));
  EXPECT_TRUE(Saw(main, WM_DESTROY, 0));
  EXPECT_FALSE(IsWindow(main));
  // The widgets are looked up after a sync, when the view has caught up with the destroyed
  // windows. The panel has gone with its parent, so neither handle may lead to a widget any more.
  vq::SyncView();
  EXPECT_EQ(vq::WidgetOfWindow(main), nullptr);
  EXPECT_EQ(vq::WidgetOfWindow(panel), nullptr);
}

}  // namespace

// An edit box, combo box or list view has the name Windows' accessibility gives it: the text of the static
// control before it in tab order, found past controls that do not start a tab group (WS_GROUP with WS_TABSTOP).
TEST_F(ViewTest, ControlsWithoutTextAreNamedByTheStaticTextBeforeThem) {
  struct Sibling {
    const char* className;
    const char* text;
    DWORD style;
  };
  struct Case {
    const char* name;
    std::vector<Sibling> before;
    const char* className;  // the control named
    const char* expected;
  };
  // A single & marks a mnemonic and is left out of the name: "&Folder:" becomes "Folder:". With
  // SS_NOPREFIX the text is taken literally, so "A&&B" keeps both. In the two radio button cases
  // the styles differ by WS_GROUP alone: without it the search goes on to "Size", with it the
  // search stops and the name is empty.
  const Case cases[] = {
      {"label right before", {{"Static", "&Folder:", SS_LEFT}}, "Edit", "Folder:"},
      {"label before a combo box", {{"Static", "Rule", SS_LEFT}}, "ComboBox", "Rule"},
      {"label before a list view", {{"Static", "Folders", SS_LEFT}}, WC_LISTVIEWA, "Folders"},
      {"label without mnemonics", {{"Static", "A&&B", SS_LEFT | SS_NOPREFIX}}, "Edit", "A&&B"},
      {"the nearest label", {{"Static", "Far", SS_LEFT}, {"Static", "Near", SS_LEFT}}, "Edit", "Near"},
      {"past a control in the same tab group",
       {{"Static", "Size", SS_LEFT}, {"Button", "Round", BS_AUTORADIOBUTTON | WS_TABSTOP}}, "Edit", "Size"},
      {"not past a control starting a tab group",
       {{"Static", "Size", SS_LEFT}, {"Button", "Round", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP}}, "Edit", ""},
      {"no label at all", {{"Button", "Round", BS_AUTOCHECKBOX}}, "Edit", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A host window of its own for each case keeps the panel's real labels from being siblings of
    // the control under test.
    HWND host = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, panel, nullptr, nullptr, nullptr);
    for (const Sibling& sibling : c.before)
      CreateWindowExA(0, sibling.className, sibling.text, WS_CHILD | WS_VISIBLE | sibling.style, 0, 0, 50, 10, host,
                      nullptr, nullptr, nullptr);
    // Created last, after all the siblings, because the order of creation is the tab order in
    // which the label is looked for.
    HWND named = CreateWindowExA(0, c.className, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 60, 0, 50, 12, host, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(named, nullptr);
    vq::SyncView();
    // Qt keeps the interface in its own cache and owns it, so it is not deleted here.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(vq::WidgetOfWindow(named));
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), c.expected);
    // Takes the siblings and the named control with it, so that the next case starts without them.
    DestroyWindow(host);
  }
}

// Every text of the panel fits its control as the view draws it, at the scale this process runs at
// (QT_SCALE_FACTOR; the scale test runs this case at 1.5 and 2 too): a radio button's text in the room beside
// its indicator, a label's in its contents, a push button's within its margins; and the font's height in each.
TEST_F(ViewTest, TextsFitTheirControls) {
  // Puts the scale in effect into the test output, so that a run at another factor can be seen to
  // have used it.
  std::printf("scale %g\n", vq::WidgetOfWindow(main)->devicePixelRatioF());
  for (const vq::ControlTemplate& control : vq::ProgramResources().dialogs.at(IDD_OPTIONS).controls) {
    QWidget* widget = vq::WidgetOfWindow(item(control.id));
    std::string name = "control " + std::to_string(control.id);
    // Fractional metrics matter at scales such as 1.5, where whole-number widths could hide a text
    // that is slightly too wide.
    QFontMetricsF metrics(widget->font());
    if (auto* push = qobject_cast<QPushButton*>(widget)) {
      int margin = push->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, push);
      EXPECT_LE(metrics.horizontalAdvance(push->text()) + margin, push->width()) << name;
    } else if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
      // The style needs the widget's rectangle, state and font to lay out the button; initFrom()
      // copies them, and the style then tells how much width is left beside the indicator.
      QStyleOptionButton option;
      option.initFrom(radio);
      option.text = radio->text();
      QRect room = radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
      EXPECT_LE(metrics.horizontalAdvance(radio->text()), room.width()) << name;
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
      EXPECT_LE(metrics.horizontalAdvance(label->text()), label->contentsRect().width()) << name;
    } else {
      // Kinds of control not handled above skip the height check below as well.
      continue;
    }
    EXPECT_LE(metrics.height(), widget->height()) << name;
  }
}
