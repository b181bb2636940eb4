// The view's widgets: one table of the kinds of window, each with the Qt widget made for it and how that widget shows
// the model's state; the widgets report a person's input.
#include "view_widgets.h"

#include <algorithm>
#include <iterator>

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <QTreeWidget>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "automation.h"
#include "resource_files.h"
#include "resource_program.h"
#include "view.h"
#include "view_accessible.h"
#include "view_input.h"
#include "view_style.h"
#include "window_metrics.h"

namespace vq {
namespace {

const char* const HandleProperty = "vqHandle";

HWND HandleOf(const QObject* widget) {
  return reinterpret_cast<HWND>(widget->property(HandleProperty).value<quintptr>());
}

// Reports a person's focus moves on a control to the model. Qt gives a window that is activated again the focus
// its widget had before; Windows leaves it where the model has it (the window itself once a message box closes),
// so that is shown instead. An activation by a click is the click's: the pressed control takes the focus, and
// taking it away before the release would cancel the click.
class FocusReporter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::FocusIn) return false;
    auto byKeyboardOrSystem = [] { return QGuiApplication::mouseButtons() == Qt::NoButton; };
    if (static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason && byKeyboardOrSystem())
      QMetaObject::invokeMethod(
          watched, [byKeyboardOrSystem] {
            if (byKeyboardOrSystem()) ShowModelFocus();
          },
          Qt::QueuedConnection);
    else
      FocusControl(HandleOf(watched));
    return false;
  }
};

FocusReporter* Reporter() {
  static FocusReporter* reporter = new FocusReporter();
  return reporter;
}

// A top-level window's client area; its frame's close box, minimise and restore go to the model.
class FrameWidget : public QWidget {
 public:
  explicit FrameWidget(HWND handle) : handle_(handle) {}
  bool modelMinimized = false;

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    CloseFromFrame(handle_);
    AfterInput();
  }
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    if (isMinimized() && !modelMinimized) MinimizeFromFrame(handle_);
    else if (!isMinimized() && modelMinimized) RestoreFromFrame(handle_);
  }

 private:
  HWND handle_;
};

// Two arrow buttons, one above the other; greyed while the buddy is disabled, when they take no clicks, though
// the control still takes the wheel.
class UpDownWidget : public QWidget {
 public:
  HWND buddy = nullptr;
  explicit UpDownWidget(HWND handle, QWidget* parent) : QWidget(parent), handle_(handle) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    SetAccessibleRole(this, QAccessible::SpinBox);
    for (bool up : {true, false}) {
      auto* arrow = new QToolButton(this);
      arrow->setAccessibleName(up ? "More" : "Less");  // the names Windows gives the arrows
      arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
      arrow->setAutoRepeat(true);
      arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
      arrow->setFocusPolicy(Qt::NoFocus);
      QObject::connect(arrow, &QToolButton::clicked, [handle, up] {
        ClickUpDown(handle, up);
        AfterInput();
      });
      layout->addWidget(arrow);
      arrows.push_back(arrow);
    }
  }
  std::vector<QToolButton*> arrows;

 protected:
  void wheelEvent(QWheelEvent* event) override {
    TurnUpDownWheel(handle_, event->angleDelta().y() / 120);
    AfterInput();
  }

 private:
  HWND handle_;
};

QIcon IconOf(HICON handle) {
  QIcon icon;
  auto found = ProgramResources().icons.find(IconResourceId(handle));
  std::string bytes;
  if (found == ProgramResources().icons.end() || !ReadEmbeddedFile(found->second, bytes)) return icon;
  QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  QImageReader reader(&buffer, "ico");
  do {
    QImage image = reader.read();
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  } while (reader.jumpToNextImage());
  return icon;
}

// The edge of a control as its styles ask: WS_EX_CLIENTEDGE a sunken 3-D edge, WS_BORDER alone a flat
// line, except on an edit box, which Windows draws with the sunken edge for either style.
enum class Edge { None, Flat, Sunken };

Edge EdgeOf(const Window& window) {
  if (window.exStyle & WS_EX_CLIENTEDGE) return Edge::Sunken;
  if (!(window.style & WS_BORDER)) return Edge::None;
  return window.kind == Kind::Edit ? Edge::Sunken : Edge::Flat;
}

// A button's clicks go to the model, which checks it as its style asks and notifies the parent.
QWidget* ReportingClicks(QAbstractButton* button, HWND handle) {
  QObject::connect(button, &QAbstractButton::clicked, [handle] {
    ClickButton(handle);
    AfterInput();
  });
  return button;
}

QWidget* MakeGroupBox(const Window&, QWidget* parent) {
  auto* box = new QGroupBox(parent);
  box->setAttribute(Qt::WA_TransparentForMouseEvents);  // Windows group boxes let clicks through
  return box;
}

void ShowGroupBox(QWidget* widget, const Window& window) {
  static_cast<QGroupBox*>(widget)->setTitle(WithoutMnemonics(ScreenText(window.text)));
}

QWidget* MakeRadioButton(const Window& window, QWidget* parent) {
  auto* radio = new QRadioButton(parent);
  radio->setAutoExclusive(false);  // the model keeps the group's checks
  // Qt would call a radio button that is not exclusive a check box.
  SetAccessibleRole(radio, QAccessible::RadioButton);
  return ReportingClicks(radio, window.handle);
}

QWidget* MakeCheckBox(const Window& window, QWidget* parent) {
  auto* box = new QCheckBox(parent);
  SetAccessibleRole(box, QAccessible::CheckBox);
  return ReportingClicks(box, window.handle);
}

// Radio buttons and check boxes.
void ShowCheckable(QWidget* widget, const Window& window) {
  auto* button = static_cast<QAbstractButton*>(widget);
  button->setText(ScreenText(window.text));
  button->setChecked(window.check == BST_CHECKED);
}

QWidget* MakePushButton(const Window& window, QWidget* parent) {
  // Not Qt's default button even for BS_DEFPUSHBUTTON: without a dialog manager Enter presses nothing.
  // The style still draws the default button's dark frame.
  auto* button = new QPushButton(parent);
  MarkDefaultButton(button, (window.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
  SetAccessibleRole(button, QAccessible::Button);
  return ReportingClicks(button, window.handle);
}

void ShowPushButton(QWidget* widget, const Window& window) {
  static_cast<QPushButton*>(widget)->setText(ScreenText(window.text));
}

QWidget* MakeEdit(const Window& window, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  HWND handle = window.handle;
  TakeEditInput(edit, handle);
  QObject::connect(edit, &QLineEdit::textEdited, [edit, handle](const QString& text) {
    if (!EditText(handle, ModelText(text))) {
      int cursor = std::max(0, edit->cursorPosition() - 1);
      char kept[1024];
      GetWindowTextA(handle, kept, sizeof kept);
      edit->setText(ScreenText(kept));
      edit->setCursorPosition(cursor);
    }
    AfterInput();
  });
  return edit;
}

void ShowEdit(QWidget* widget, const Window& window) {
  auto* edit = static_cast<QLineEdit*>(widget);
  QString text = ScreenText(window.text);
  if (edit->text() != text) edit->setText(text);
  edit->setFrame(EdgeOf(window) != Edge::None);  // the style's frame is the sunken edge
  edit->setAlignment((window.style & ES_RIGHT) ? Qt::AlignRight : (window.style & ES_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft);
}

QWidget* MakeCombo(const Window& window, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  HWND handle = window.handle;
  TakeComboInput(combo, handle);
  // The closed box's keys and wheel.
  QObject::connect(combo, &QComboBox::activated, [handle](int index) {
    ChooseComboItem(handle, index);
    AfterInput();
  });
  return combo;
}

void ShowCombo(QWidget* widget, const Window& window) {
  auto* combo = static_cast<QComboBox*>(widget);
  QStringList items;
  for (const std::string& item : window.items) items << ScreenText(item);
  QStringList shown;
  for (int i = 0; i < combo->count(); i++) shown << combo->itemText(i);
  if (shown != items) {
    combo->clear();
    combo->addItems(items);
  }
  combo->setCurrentIndex(window.selection);
}

QWidget* MakeList(const Window& window, QWidget* parent) {
  auto* list = new QTreeWidget(parent);
  HWND handle = window.handle;
  TakeListInput(list, handle);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  // The model scrolls the list; Qt follows it, and tells it where a person drags the scroll bar.
  list->setAutoScroll(false);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // the column fits the list, as under Wine
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  QObject::connect(list->verticalScrollBar(), &QScrollBar::valueChanged, [handle](int top) {
    ScrollListTo(handle, top);
    AfterInput();
  });
  list->setSelectionMode((window.style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                         : QAbstractItemView::ExtendedSelection);
  QObject::connect(list, &QTreeWidget::itemChanged, [list, handle](QTreeWidgetItem* item, int column) {
    if (column != 0) return;
    int row = list->indexOfTopLevelItem(item);
    UINT image = static_cast<UINT>(SendMessageA(handle, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK)) >> 12;
    QVariant shown = item->data(0, Qt::CheckStateRole);
    if (shown.isValid() && (shown.toInt() == Qt::Checked) != (image == 2)) ToggleListCheck(handle, row);
    AfterInput();
  });
  // Selection, not the current row: Qt makes the first row current when the list takes the focus. A screen
  // reader's toggle and selection arrive through these two.
  QObject::connect(list, &QTreeWidget::itemSelectionChanged, [list, handle] {
    QList<QTreeWidgetItem*> selected = list->selectedItems();
    if (!selected.isEmpty()) SelectListRow(handle, list->indexOfTopLevelItem(selected.front()));
    AfterInput();
  });
  return list;
}

// The list's columns and rows, and the first row shown.
void ShowRows(QTreeWidget* list, const Window& window) {
  list->setHeaderHidden(window.style & LVS_NOCOLUMNHEADER);
  int columns = std::max(1, static_cast<int>(window.columns.size()));
  list->setColumnCount(columns);
  QStringList headers;
  for (int i = 0; i < static_cast<int>(window.columns.size()); i++) {
    list->setColumnWidth(i, window.columns[i].width);
    headers << ScreenText(window.columns[i].text);
  }
  if (!headers.isEmpty()) list->setHeaderLabels(headers);
  int rows = static_cast<int>(window.rows.size());
  while (list->topLevelItemCount() > rows) delete list->takeTopLevelItem(list->topLevelItemCount() - 1);
  while (list->topLevelItemCount() < rows) {
    auto* item = new QTreeWidgetItem();
    item->setSizeHint(0, QSize(0, ListRowHeight));  // the Windows list view's row height
    list->addTopLevelItem(item);
  }
  bool boxes = window.listExStyle & LVS_EX_CHECKBOXES;
  for (int i = 0; i < rows; i++) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    const ListRow& row = window.rows[i];
    item->setText(0, ScreenText(row.text));
    UINT image = (row.state & LVIS_STATEIMAGEMASK) >> 12;
    item->setFlags(boxes ? (item->flags() | Qt::ItemIsUserCheckable) : (item->flags() & ~Qt::ItemIsUserCheckable));
    if (boxes && image) item->setCheckState(0, image == 2 ? Qt::Checked : Qt::Unchecked);
    else item->setData(0, Qt::CheckStateRole, QVariant());
    item->setSelected(row.state & LVIS_SELECTED);
    if (row.state & LVIS_FOCUSED) list->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
  }
  QSignalBlocker quietBar(list->verticalScrollBar());
  if (list->verticalScrollBar()->maximum() < window.topRow) list->doItemsLayout();  // rows added since the last layout
  list->verticalScrollBar()->setValue(window.topRow);
}

void ShowList(QWidget* widget, const Window& window) {
  auto* list = static_cast<QTreeWidget*>(widget);
  if (window.redraw) ShowRows(list, window);
  Edge edge = EdgeOf(window);
  list->setFrameStyle(edge == Edge::Sunken ? QFrame::StyledPanel | QFrame::Sunken
                      : edge == Edge::Flat ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
  list->setLineWidth(1);
  // Without LVS_SHOWSELALWAYS the selected row shows only while the list has the focus. A disabled list view
  // (during a run) keeps its white background, where Qt would paint a disabled view in the face colour.
  QPalette palette = QApplication::palette();
  palette.setColor(QPalette::Disabled, QPalette::Base, palette.color(QPalette::Active, QPalette::Base));
  if (!(window.style & LVS_SHOWSELALWAYS)) {
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Text));
  }
  list->setPalette(palette);
}

QWidget* MakeFrame(const Window& window, QWidget*) {
  auto* frame = new FrameWidget(window.handle);
  SetAccessibleRole(frame, QAccessible::Window);
  return frame;
}

void ShowFrame(QWidget* widget, const Window& window) {
  auto* frame = static_cast<FrameWidget*>(widget);
  frame->setWindowTitle(ScreenText(window.text));
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
  if ((window.style & WS_CAPTION) == WS_CAPTION) flags |= Qt::WindowTitleHint;
  if (window.style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (window.style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
  if (window.style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
  if (frame->windowFlags() != flags) frame->setWindowFlags(flags);
  QIcon icon = IconOf(window.icon);
  if (!icon.isNull()) frame->setWindowIcon(icon);
  // The class brush COLOR_WINDOW + 1 paints the client area in the window colour; the children keep the
  // palette's face colour.
  if (window.background == reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)) {
    frame->setBackgroundRole(QPalette::Base);
    frame->setAutoFillBackground(true);
  }
  // The model's rectangle is the whole window; Qt places the frame at the position and sizes the client area.
  frame->move(window.rect.left, window.rect.top);
  if (!(window.style & WS_THICKFRAME)) frame->setFixedSize(ClientWidthOf(window), ClientHeightOf(window));
  else frame->resize(ClientWidthOf(window), ClientHeightOf(window));
  frame->modelMinimized = window.minimized;
  bool visible = window.style & WS_VISIBLE;
  if (visible && window.minimized && !frame->isMinimized()) frame->showMinimized();
  else if (visible && !window.minimized && (frame->isMinimized() || !frame->isVisible())) frame->showNormal();
  else if (!visible && frame->isVisible()) frame->hide();
  frame->setEnabled(!(window.style & WS_DISABLED));
}

QWidget* MakeLabel(const Window&, QWidget* parent) { return new QLabel(parent); }

void ShowStatic(QWidget* widget, const Window& window) {
  auto* label = static_cast<QLabel*>(widget);
  QString text = ScreenText(window.text);
  label->setText((window.style & SS_NOPREFIX) ? text : WithoutMnemonics(text));
  DWORD align = window.style & 0x3;
  label->setAlignment((align == SS_RIGHT ? Qt::AlignRight : align == SS_CENTER ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
}

QWidget* MakeProgress(const Window&, QWidget* parent) { return new QProgressBar(parent); }

void ShowProgress(QWidget* widget, const Window& window) {
  auto* bar = static_cast<QProgressBar*>(widget);
  bar->setTextVisible(false);
  // An empty range would make Qt's bar a busy indicator; Windows shows an empty bar.
  if (window.high > window.low) bar->setRange(window.low, window.high);
  else bar->setRange(0, 1);
  bar->setValue(window.high > window.low ? window.position : 0);
}

QWidget* MakeStatusBar(const Window&, QWidget* parent) {
  auto* bar = new QLabel(parent);
  bar->setBackgroundRole(QPalette::Window);  // the face colour, over the main window's white
  bar->setAutoFillBackground(true);
  bar->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  bar->setLineWidth(1);
  bar->setIndent(3);
  SetAccessibleRole(bar, QAccessible::StatusBar);
  return bar;
}

void ShowStatusBar(QWidget* widget, const Window& window) {
  auto* bar = static_cast<QLabel*>(widget);
  bar->setText(ScreenText(window.text));
  bar->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QWidget* MakeUpDown(const Window& window, QWidget* parent) { return new UpDownWidget(window.handle, parent); }

void ShowUpDown(QWidget* widget, const Window& window) {
  auto* upDown = static_cast<UpDownWidget*>(widget);
  upDown->setAccessibleName(ScreenText(window.text));  // Windows names an up-down control by its own text
  upDown->buddy = window.buddy;
}

// A window with a procedure inside another window: a dialog, or a window of a registered class.
QWidget* MakePanel(const Window&, QWidget* parent) { return new QWidget(parent); }

void ShowDialog(QWidget* widget, const Window&) {  // the face colour, whatever its parent's background
  widget->setBackgroundRole(QPalette::Window);
  widget->setAutoFillBackground(true);
}

void ShowNothing(QWidget*, const Window&) {}

template <Kind Class>
bool Is(const Window& window) {
  return window.kind == Class;
}

template <DWORD... Types>
bool IsButton(const Window& window) {
  return window.kind == Kind::Button && (((window.style & BS_TYPEMASK) == Types) || ...);
}

// The kinds of window the view shows: which windows are of the kind, the widget made for one, how that widget
// shows the window's state, and whether a click gives it the keyboard focus. The program has no dialog keyboard
// handling, so Tab moves nothing: controls take the focus by click only, and only for the buttons that Windows'
// controls take it for (TakesFocusOnPress).
struct WidgetKind {
  bool (*is)(const Window& window);
  QWidget* (*make)(const Window& window, QWidget* parent);
  void (*show)(QWidget* widget, const Window& window);
  Qt::FocusPolicy focus;
};

// A window is of the first kind it is; the last row takes every window no row before it took. What decides it
// (the class, the button type, WS_CHILD) is fixed when the window is made, so each row's show function is only
// given the widget its make function made.
const WidgetKind Kinds[] = {
    {IsTopLevel, MakeFrame, ShowFrame, Qt::NoFocus},
    {IsButton<BS_GROUPBOX>, MakeGroupBox, ShowGroupBox, Qt::NoFocus},
    {IsButton<BS_RADIOBUTTON, BS_AUTORADIOBUTTON>, MakeRadioButton, ShowCheckable, Qt::ClickFocus},
    {IsButton<BS_CHECKBOX, BS_AUTOCHECKBOX, BS_3STATE, BS_AUTO3STATE>, MakeCheckBox, ShowCheckable, Qt::ClickFocus},
    {Is<Kind::Button>, MakePushButton, ShowPushButton, Qt::ClickFocus},
    {Is<Kind::Edit>, MakeEdit, ShowEdit, Qt::ClickFocus},
    {Is<Kind::Static>, MakeLabel, ShowStatic, Qt::NoFocus},
    {Is<Kind::ComboBox>, MakeCombo, ShowCombo, Qt::ClickFocus},
    {Is<Kind::ListView>, MakeList, ShowList, Qt::ClickFocus},
    {Is<Kind::Progress>, MakeProgress, ShowProgress, Qt::NoFocus},
    {Is<Kind::StatusBar>, MakeStatusBar, ShowStatusBar, Qt::NoFocus},
    {Is<Kind::UpDown>, MakeUpDown, ShowUpDown, Qt::NoFocus},
    {Is<Kind::Dialog>, MakePanel, ShowDialog, Qt::NoFocus},
    {nullptr, MakePanel, ShowNothing, Qt::NoFocus},
};

const WidgetKind& KindOf(const Window& window) {
  const WidgetKind* last = std::end(Kinds) - 1;
  return *std::find_if(std::begin(Kinds), last, [&window](const WidgetKind& kind) { return kind.is(window); });
}

// What a child window shows whatever its kind: its keyboard cues, where it is in its parent, and its enable
// state and visibility.
void ShowPlace(QWidget* widget, const Window& window) {
  HideKeyboardCues(widget, window.uiState & UISF_HIDEFOCUS, window.uiState & UISF_HIDEACCEL);
  widget->setGeometry(window.rect.left, window.rect.top, window.rect.right - window.rect.left, window.rect.bottom - window.rect.top);
  widget->setEnabled(!(window.style & WS_DISABLED));
  widget->setVisible(window.style & WS_VISIBLE);
}

}  // namespace

QString WithoutMnemonics(const QString& text) {
  QString plain;
  for (qsizetype i = 0; i < text.size(); i++) {
    if (text[i] == '&' && i + 1 < text.size()) i++;
    plain += text[i];
  }
  return plain;
}

bool TakesFocusOnPress(QWidget* widget, QPoint at, Qt::MouseButton button) {
  if (button == Qt::LeftButton) {
    // A press on a list row's tick box swaps the tick and leaves the keyboard focus where it was.
    auto* list = qobject_cast<QTreeWidget*>(widget);
    QPoint inView = list ? list->viewport()->mapFrom(list, at) : QPoint();
    QTreeWidgetItem* item = list ? list->itemAt(inView) : nullptr;
    return !item || !TickBoxOf(list, item).contains(inView);
  }
  return button == Qt::RightButton && (qobject_cast<QTreeWidget*>(widget) || qobject_cast<QLineEdit*>(widget));
}

QRect TickBoxOf(QTreeWidget* list, QTreeWidgetItem* item) {
  QStyleOptionViewItem option;
  option.initFrom(list);
  option.rect = list->visualItemRect(item);
  option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
  option.text = item->text(0);
  return list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
}

bool IsTopLevel(const Window& window) { return HasProcedure(window) && !(window.style & WS_CHILD); }

QString ScreenText(const std::string& text) {
  QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
  QString decoded = QString::fromUtf8(bytes);
  return decoded.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(bytes) : decoded;
}

std::string ModelText(const QString& text) { return text.toUtf8().toStdString(); }

QWidget* MakeWidget(const Window& window, QWidget* parent) {
  const WidgetKind& kind = KindOf(window);
  QWidget* widget = kind.make(window, parent);
  widget->setProperty(HandleProperty, QVariant::fromValue(reinterpret_cast<quintptr>(window.handle)));
  if (!HasProcedure(window)) widget->installEventFilter(Reporter());  // a control: its focus moves go to the model
  widget->setFocusPolicy(kind.focus);
  return widget;
}

void ShowState(QWidget* widget, const Window& window) {
  QSignalBlocker quiet(widget);
  KindOf(window).show(widget, window);
  if (!IsTopLevel(window)) ShowPlace(widget, window);
}

void GreyWithBuddy(QWidget* widget) {
  auto* upDown = dynamic_cast<UpDownWidget*>(widget);
  if (!upDown) return;
  QWidget* buddy = WidgetOfWindow(upDown->buddy);
  for (QToolButton* arrow : upDown->arrows) arrow->setEnabled(!buddy || buddy->isEnabled());
}

}  // namespace vq
