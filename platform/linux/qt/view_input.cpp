// A person's keys, clicks and wheel on the edit boxes, combo boxes and list views, turned into the window model's
// input where Qt's widgets and the Windows controls answer them differently.
#include "view_input.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeWidget>
#include <QWheelEvent>

#include "automation.h"
#include "view_widgets.h"
#include "window_metrics.h"

namespace vq {
namespace {

// The keys and clicks in which Qt's line edit and the Windows edit control differ, answered as the edit control
// does: a paste goes to the model whole (cut to the limit, ES_NUMBER or not), Shift+Del cuts the selection (and
// without one deletes the character before the caret), Qt's own bindings (Ctrl+A, Ctrl+Backspace, Ctrl+K, Ctrl+U) do nothing, and the
// middle button does nothing.
class EditInput : public QObject {
 public:
  EditInput(QLineEdit* edit, HWND handle) : QObject(edit), edit_(edit), handle_(handle) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
      return static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton;
    if (event->type() != QEvent::KeyPress) return false;
    auto* press = static_cast<QKeyEvent*>(event);
    if (press->matches(QKeySequence::Paste)) {
      int start = edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
      int end = edit_->hasSelectedText() ? edit_->selectionEnd() : start;
      std::string pasted = ModelText(QGuiApplication::clipboard()->text());
      if (PasteText(handle_, start, end, pasted)) {
        char text[1024];
        GetWindowTextA(handle_, text, sizeof text);
        edit_->setText(ScreenText(text));
        edit_->setCursorPosition(std::min(start + static_cast<int>(pasted.size()), static_cast<int>(edit_->text().size())));
      }
      AfterInput();
      return true;
    }
    if (press->key() == Qt::Key_Delete && press->modifiers() == Qt::ShiftModifier) {
      // The selection cut; without one, the character before the caret deleted.
      if (edit_->hasSelectedText()) QGuiApplication::clipboard()->setText(edit_->selectedText());
      QKeyEvent plain(QEvent::KeyPress, edit_->hasSelectedText() ? Qt::Key_Delete : Qt::Key_Backspace, Qt::NoModifier);
      QCoreApplication::sendEvent(edit_, &plain);
      return true;
    }
    static const QKeySequence qtOnly[] = {QKeySequence(Qt::CTRL | Qt::Key_A), QKeySequence(Qt::CTRL | Qt::Key_Backspace),
                                          QKeySequence(Qt::CTRL | Qt::Key_K), QKeySequence(Qt::CTRL | Qt::Key_U)};
    QKeySequence pressed(press->keyCombination());
    for (const QKeySequence& binding : qtOnly)
      if (pressed == binding) return true;
    return false;
  }

 private:
  QLineEdit* edit_;
  HWND handle_;
};

// A control's own key for a key pressed without modifiers, from its table of Qt keys; null for any other.
template <typename Key, size_t Size>
const Key* PlainKey(const QKeyEvent* press, const std::pair<int, Key> (&keys)[Size]) {
  if (press->modifiers() != Qt::NoModifier) return nullptr;
  for (const auto& [qtKey, key] : keys)
    if (press->key() == qtKey) return &key;
  return nullptr;
}

// The character a key types, for a key pressed without Ctrl or Alt: 0 for none.
char TypedCharacter(const QKeyEvent* press) {
  if (press->modifiers() & (Qt::ControlModifier | Qt::AltModifier) || press->text().size() != 1) return 0;
  QChar typed = press->text().front();
  return typed.unicode() > ' ' && typed.unicode() < 127 ? static_cast<char>(typed.unicode()) : 0;
}

// The open list of a combo box goes to the window model, which answers it as the Windows combo box does: the
// list's opening and closing (a closing the model did not ask for is a click elsewhere), its arrow keys, Return,
// Escape, F4 and Alt with an arrow (which close it on the item shown), typed characters and a click on an item.
// The right and middle buttons leave it open, as the Windows box keeps the mouse while its list is open. The
// closed box's typed characters go to the model too. Qt's own handling of them, which moves only a highlight or
// searches otherwise, never runs.
class ComboInput : public QObject {
 public:
  ComboInput(QComboBox* combo, HWND handle) : QObject(combo), combo_(combo), handle_(handle) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    QAbstractItemView* list = combo_->view();
    switch (event->type()) {
      case QEvent::Show:
        if (watched == list->window()) DropComboList(handle_);
        break;
      case QEvent::Hide:
        if (watched == list->window() && CloseComboList(handle_)) AfterInput();
        break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        if (watched != list->window() || static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) break;
        return true;
      case QEvent::ShortcutOverride:  // where Qt's list closes itself on Escape: the key is the model's
      case QEvent::KeyPress: {
        auto* press = static_cast<QKeyEvent*>(event);
        if (watched == combo_) {  // the closed box: its typed characters
          char typed = event->type() == QEvent::KeyPress ? TypedCharacter(press) : 0;
          if (!typed) break;
          TypeComboCharacter(handle_, typed);
          AfterInput();
          return true;
        }
        static const std::pair<int, ComboKey> keys[] = {{Qt::Key_Up, ComboKey::Up}, {Qt::Key_Down, ComboKey::Down},
                                                        {Qt::Key_Return, ComboKey::Return}, {Qt::Key_Enter, ComboKey::Return},
                                                        {Qt::Key_Escape, ComboKey::Escape}, {Qt::Key_F4, ComboKey::Return}};
        const ComboKey* key = PlainKey(press, keys);
        bool altArrow = press->modifiers() == Qt::AltModifier && (press->key() == Qt::Key_Up || press->key() == Qt::Key_Down);
        char typed = TypedCharacter(press);
        if (watched != list || (!key && !altArrow && !typed)) break;
        event->accept();
        if (event->type() == QEvent::KeyPress) {
          if (typed) TypeComboCharacter(handle_, typed);
          else PressComboKey(handle_, altArrow ? ComboKey::Return : *key);
          showModel();
        }
        return true;
      }
      case QEvent::MouseButtonRelease: {
        if (watched != list->viewport()) break;
        QModelIndex at = list->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (at.isValid()) ChooseComboItem(handle_, at.row());
        showModel();
        return true;
      }
      default:
        break;
    }
    return false;
  }

 private:
  // The field, the list's highlight and whether the list is open, as the model has them.
  void showModel() {
    AfterInput();
    QAbstractItemView* list = combo_->view();
    list->setCurrentIndex(combo_->model()->index(combo_->currentIndex(), 0));
    bool dropped = false;
    {
      std::lock_guard<std::mutex> lock(ModelLock());
      const Window* found = FindWindowLocked(handle_);
      dropped = found && found->dropped;
    }
    if (!dropped && list->window()->isVisible()) combo_->hidePopup();
  }

  QComboBox* combo_;
  HWND handle_;
};

// The list view's keys, presses and wheel go to the window model, which answers them as the Windows list view
// does: no row has the focus until a key or a click on the row gives it one, a tick box swaps on the left
// button's press, once for a double-click, without moving the focus (the row's or the keyboard's), the right
// button selects the row under it, a press on no row clears the selection, typed characters search the rows,
// the wheel scrolls three rows a notch, and dragging moves nothing. Qt's own handling of them never runs; the
// keys the list does not take (Tab) reach Qt.
class ListInput : public QObject {
 public:
  ListInput(QTreeWidget* list, HWND handle) : QObject(list), list_(list), handle_(handle) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress: {
        static const std::pair<int, ListKey> keys[] = {
            {Qt::Key_Space, ListKey::Space}, {Qt::Key_Up, ListKey::Up},         {Qt::Key_Down, ListKey::Down},
            {Qt::Key_Home, ListKey::Home},   {Qt::Key_End, ListKey::End},       {Qt::Key_PageUp, ListKey::PageUp},
            {Qt::Key_PageDown, ListKey::PageDown}};
        auto* press = static_cast<QKeyEvent*>(event);
        const ListKey* key = PlainKey(press, keys);
        // Ctrl and Shift change nothing of the list's keys in a list of single selection.
        Qt::KeyboardModifiers held = press->modifiers() & ~Qt::KeypadModifier;
        if (!key && !(held & ~(Qt::ControlModifier | Qt::ShiftModifier))) {
          QKeyEvent plain(QEvent::KeyPress, press->key(), Qt::NoModifier);
          key = PlainKey(&plain, keys);
        }
        if (key) PressListKey(handle_, *key);
        else if (char typed = TypedCharacter(press)) TypeListCharacter(handle_, typed, static_cast<unsigned long>(press->timestamp()));
        else if (!(press->modifiers() & Qt::AltModifier)) return false;
        AfterInput();
        return true;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton) return true;
        QPoint at = mouse->position().toPoint();
        QTreeWidgetItem* item = list_->itemAt(at);
        int row = item ? list_->indexOfTopLevelItem(item) : -1;
        bool onTick = item && TickBoxOf(list_, item).contains(at);
        // A press on a tick box swaps it; the second press of a double-click does nothing more, there or on a row
        // (which its first press chose, though the list may have scrolled since).
        if (event->type() == QEvent::MouseButtonPress) {
          if (mouse->button() == Qt::LeftButton && onTick) ToggleListCheck(handle_, row);
          else if (row >= 0) SelectListRow(handle_, row);
          else ClearListSelection(handle_);
        }
        AfterInput();
        return true;
      }
      case QEvent::Wheel: {
        int top = list_->verticalScrollBar()->value();
        ScrollListTo(handle_, top - WheelScrollLines * static_cast<QWheelEvent*>(event)->angleDelta().y() / 120);
        AfterInput();
        return true;
      }
      case QEvent::MouseMove:
      case QEvent::MouseButtonRelease:
        return true;
      default:
        return false;
    }
  }

 private:
  QTreeWidget* list_;
  HWND handle_;
};

}  // namespace

void TakeEditInput(QLineEdit* edit, HWND handle) { edit->installEventFilter(new EditInput(edit, handle)); }

void TakeComboInput(QComboBox* combo, HWND handle) {
  auto* input = new ComboInput(combo, handle);
  combo->view()->installEventFilter(input);
  combo->view()->viewport()->installEventFilter(input);
  combo->view()->window()->installEventFilter(input);
  combo->installEventFilter(input);  // after the list exists: the filter asks for it
}

void TakeListInput(QTreeWidget* list, HWND handle) {
  auto* input = new ListInput(list, handle);
  list->installEventFilter(input);
  list->viewport()->installEventFilter(input);
}

}  // namespace vq
