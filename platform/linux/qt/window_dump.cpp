// The window tree as text for outside tools: a description of the model, with the view's row geometry and its
// message boxes, written atomically to $VQ_WINDOW_DUMP when it changes.
#include "window_dump.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "view.h"
#include "view_widgets.h"
#include "window_metrics.h"

namespace vq {
namespace {

// Control characters would break the one-line-per-window layout; they are written as \xHH.
std::string Escaped(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Field(const char* name, long value) { return std::string(name) + "=" + std::to_string(value) + " "; }

std::string Rect(int x, int y, int w, int h) {
  return Field("x", x) + Field("y", y) + Field("w", w) + Field("h", h);
}

// A record copied under the lock, with its position in its top-level window's client area (screen position
// of the client area for a top-level window itself).
struct Described {
  Window window;
  POINT at{};
  HWND top = nullptr;
};

// The tick box of a list row as the view shows it, in the top-level window's client area; empty when the row
// is not on screen or there is no view.
QRect TickBoxOnScreen(HWND list, int row, HWND top) {
  auto* tree = qobject_cast<QTreeWidget*>(WidgetOfWindow(list));
  QWidget* client = WidgetOfWindow(top);
  if (!tree || !client || row >= tree->topLevelItemCount()) return {};
  QTreeWidgetItem* item = tree->topLevelItem(row);
  QRect rowRect = tree->visualItemRect(item);
  if (!rowRect.isValid() || !tree->viewport()->rect().intersects(rowRect)) return {};
  QRect box = TickBoxOf(tree, item);
  return QRect(tree->viewport()->mapTo(client, box.topLeft()), box.size());
}

void DescribeOne(const Described& each, int depth, std::string& out) {
  const Window& window = each.window;
  std::string indent(static_cast<size_t>(depth) * 2, ' ');
  bool top = each.top == window.handle;
  out += indent + Field("id", window.id) + "class=" + Escaped(window.className) + " ";
  out += Rect(each.at.x, each.at.y, top ? ClientWidthOf(window) : window.rect.right - window.rect.left,
              top ? ClientHeightOf(window) : window.rect.bottom - window.rect.top);
  out += Field("visible", (window.style & WS_VISIBLE) != 0) + Field("enabled", (window.style & WS_DISABLED) == 0);
  if (window.kind == Kind::Button) out += Field("checked", window.check == BST_CHECKED);
  if (window.kind == Kind::Progress || window.kind == Kind::UpDown)
    out += Field("low", window.low) + Field("high", window.high) + Field("pos", window.position);
  if (window.kind == Kind::ComboBox) out += Field("selection", window.selection);
  out += "text=" + Escaped(window.text) + "\n";
  for (size_t i = 0; i < window.items.size(); i++)
    out += indent + "  " + Field("item", static_cast<long>(i)) + Field("selected", window.selection == static_cast<int>(i)) +
           "text=" + Escaped(window.items[i]) + "\n";
  for (size_t i = 0; i < window.rows.size(); i++) {
    const ListRow& row = window.rows[i];
    out += indent + "  " + Field("row", static_cast<long>(i)) + Field("ticked", ((row.state & LVIS_STATEIMAGEMASK) >> 12) == 2) +
           Field("selected", (row.state & LVIS_SELECTED) != 0);
    QRect box = TickBoxOnScreen(window.handle, static_cast<int>(i), each.top);
    if (!box.isEmpty()) out += Rect(box.x(), box.y(), box.width(), box.height());
    out += "text=" + Escaped(row.text) + "\n";
  }
}

void DescribeTree(const std::vector<Described>& all, HWND parent, int depth, std::set<HWND>& done, std::string& out) {
  for (const Described& each : all) {
    if (each.window.parent != parent || done.count(each.window.handle)) continue;
    done.insert(each.window.handle);
    DescribeOne(each, depth, out);
    DescribeTree(all, each.window.handle, depth + 1, done, out);
  }
}

// A message box on the screen, described as Windows builds one: a dialog titled with the caption and its text
// in a static control with id 65535. The view shows it; the model has no record of it.
void DescribeMessageBoxes(std::string& out) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (!box || !box->isVisible()) continue;
    QRect client = box->geometry();
    out += Field("id", 0) + "class=#32770 " + Rect(client.x(), client.y(), client.width(), client.height()) +
           Field("visible", 1) + Field("enabled", box->isEnabled()) + "text=" + Escaped(box->windowTitle().toStdString()) + "\n";
    auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    QRect text = label ? QRect(label->mapTo(box, QPoint(0, 0)), label->size()) : QRect();
    out += "  " + Field("id", 65535) + "class=Static " + Rect(text.x(), text.y(), text.width(), text.height()) +
           Field("visible", 1) + Field("enabled", 1) + "text=" + Escaped(box->text().toStdString()) + "\n";
  }
}

}  // namespace

std::string DescribeWindows() {
  std::vector<Described> all;
  {
    std::lock_guard<std::mutex> lock(ModelLock());
    for (auto& [key, window] : AllWindowsLocked()) {
      if (window->destroying) continue;
      Described each{*window, {}, window->handle};
      // The top-level window above it, whose client area the position is measured in.
      for (const Window* up = window.get(); up; up = FindWindowLocked(up->parent)) each.top = up->handle;
      POINT origin = ClientOriginLocked(*FindWindowLocked(each.top));
      if (each.top == window->handle) {
        each.at = origin;
      } else {
        POINT parentOrigin = ClientOriginLocked(*FindWindowLocked(window->parent));
        each.at = POINT{parentOrigin.x + window->rect.left - origin.x, parentOrigin.y + window->rect.top - origin.y};
      }
      all.push_back(std::move(each));
    }
  }
  std::set<HWND> alive;
  for (const Described& each : all) alive.insert(each.window.handle);
  std::string out;
  std::set<HWND> done;
  for (const Described& each : all)
    if (!alive.count(each.window.parent)) DescribeTree(all, each.window.parent, 0, done, out);
  DescribeMessageBoxes(out);
  return out;
}

void DumpWindowsIfChanged() {
  static std::string written;
  static std::string writtenTo;
  const char* path = std::getenv("VQ_WINDOW_DUMP");
  if (!path || !*path) return;
  std::string text = DescribeWindows();
  if (text == written && writtenTo == path) return;
  std::string temporary = std::string(path) + ".tmp";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return;
  bool complete = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  complete = std::fclose(file) == 0 && complete;
  if (!complete || std::rename(temporary.c_str(), path) != 0) {
    std::remove(temporary.c_str());
    return;
  }
  written = text;
  writtenTo = path;
}

}  // namespace vq
