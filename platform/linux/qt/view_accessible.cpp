// The accessible roles and names of the view's widgets: an interface of our own where Qt's would misname the
// control, and the label rule of Windows' accessibility for controls without a text of their own.
#include "view_accessible.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QLabel>
#include <QWidget>
#include <algorithm>

#include "view_widgets.h"

namespace vq {
namespace {

const char* const RoleProperty = "vqAccessibleRole";

// A widget answering with the control's role. A button keeps its text as name, its check and its press action;
// a label (the status bar) names itself by its text.
class ControlAccessible : public QAccessibleWidget {
 public:
  ControlAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
      if (auto* button = qobject_cast<QAbstractButton*>(widget())) return WithoutMnemonics(button->text());
      if (auto* label = qobject_cast<QLabel*>(widget())) return label->text();
    }
    return QAccessibleWidget::text(kind);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    if (auto* button = qobject_cast<QAbstractButton*>(widget()); button && button->isCheckable()) {
      state.checkable = true;
      state.checked = button->isChecked();
    }
    return state;
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (qobject_cast<QAbstractButton*>(widget()) && widget()->isEnabled()) names.prepend(pressAction());
    return names;
  }

  void doAction(const QString& action) override {
    auto* button = qobject_cast<QAbstractButton*>(widget());
    // The click goes through the widget, so through the model, and after the client's call has its answer, as
    // Windows posts a default action: a click that opens a modal box must not keep the client waiting.
    if (action == pressAction() && button && button->isEnabled())
      QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
    else
      QAccessibleWidget::doAction(action);
  }
};

QAccessibleInterface* ControlInterface(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  QVariant role = widget->property(RoleProperty);
  return role.isValid() ? new ControlAccessible(widget, static_cast<QAccessible::Role>(role.toInt())) : nullptr;
}

bool IsStaticText(const Window& window) {
  return window.kind == Kind::Static && (window.style & 0x1F) <= SS_RIGHT;
}

}  // namespace

void InstallAccessibleRoles() { QAccessible::installFactory(ControlInterface); }

void SetAccessibleRole(QWidget* widget, QAccessible::Role role) { widget->setProperty(RoleProperty, static_cast<int>(role)); }

bool NamedByLabel(const Window& control) {
  return control.kind == Kind::Edit || control.kind == Kind::ComboBox || control.kind == Kind::ListView;
}

QString LabelOfLocked(const Window& control) {
  std::vector<Window*> siblings = ChildrenLocked(control.parent);
  auto at = std::find(siblings.begin(), siblings.end(), &control);
  while (at != siblings.begin()) {
    const Window& before = **--at;
    if (IsStaticText(before)) return (before.style & SS_NOPREFIX) ? ScreenText(before.text) : WithoutMnemonics(ScreenText(before.text));
    if ((before.style & (WS_GROUP | WS_TABSTOP)) == (WS_GROUP | WS_TABSTOP)) break;
  }
  return {};
}

}  // namespace vq
