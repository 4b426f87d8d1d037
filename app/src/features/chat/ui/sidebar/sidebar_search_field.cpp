/*
 * Lays a frameless line edit over the whole widget, paints the frame behind it and puts a clear
 * button over its right end. Typing is passed on as textEdited, but clearing is only requested:
 * neither the button nor Escape empties the field, so the owner has to answer clearRequested, for
 * instance through setText. Each change of the text leads to refresh, which shows or hides the
 * button and repaints.
 */
#include "features/chat/ui/sidebar/sidebar_search_field.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include "features/chat/ui/sidebar/sidebar_icons.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_fields.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icon_button.h"

namespace pelto {

SidebarSearchField::SidebarSearchField(QWidget *parent, const QString &hint, const QString &shortcutLabel)
    : QWidget(parent), shortcutLabel_(shortcutLabel) {
    setFixedHeight(34);
    field_ = new QLineEdit(this);
    field_->setPlaceholderText(hint.isEmpty() ? AppLocalizations::current().sidebarSearchChats() : hint);
    field_->setFrame(false);
    field_->setFont(AppTheme::current().text(TextRole::bodyMedium).font);
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    searchPrefixIcon(field_, sidebar_icons::search, 16, 10);
    // The frame is painted here, so the field's own background stays out of the way.
    field_->setStyleSheet(field_->styleSheet() +
                          QStringLiteral(" QLineEdit { background: transparent; border: none; padding-right: 34px; }"));
    // Keys and focus changes go to the line edit and not to this widget, so they have to be caught
    // there.
    field_->installEventFilter(this);
    clear_ = new IconButton(sidebar_icons::close, AppLocalizations::current().sidebarClearSearch(), this, 16);
    clear_->setFixedSize(32, 32);
    // A click on the button leaves the focus, and so the caret, in the field.
    clear_->setFocusPolicy(Qt::NoFocus);
    connect(clear_, &QAbstractButton::clicked, this, &SidebarSearchField::clearRequested);
    // Qt sends textEdited only for the user's own edits, so text set by the owner does not come
    // back to it. textChanged below covers both and keeps the button right.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString &text) {
        refresh();
        emit textEdited(text);
    });
    connect(field_, &QLineEdit::textChanged, this, [this] { refresh(); });
    refresh();
}

void SidebarSearchField::setText(const QString &text) {
    // Setting equal text would still move the caret to the end and drop the undo history, so an
    // owner that hands back each edit would disturb the typing.
    if (field_->text() != text)
        field_->setText(text);
    refresh();
}

void SidebarSearchField::setShortcutLabel(const QString &label) {
    shortcutLabel_ = label;
    update();
}

void SidebarSearchField::refresh() {
    clear_->setVisible(!field_->text().isEmpty());
    update();
}

bool SidebarSearchField::eventFilter(QObject *watched, QEvent *event) {
    if (watched == field_) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            if (!field_->text().isEmpty())
                emit clearRequested();
            else
                field_->clearFocus();
            return true;  // goes no further, whatever it did
        }
        // Qt asks with this event before it looks for a shortcut. Accepting it makes Escape arrive
        // as a normal key press, which the branch above handles, instead of setting off a shortcut
        // elsewhere.
        if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        // The frame's colour follows the focus of the field, and a focus change there does not
        // repaint this widget by itself.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            update();
    }
    return QWidget::eventFilter(watched, event);
}

void SidebarSearchField::resizeEvent(QResizeEvent *) {
    field_->setGeometry(rect());
    // Keeps one pixel of the frame free at the right. The button was created after the field and
    // so lies on top of it.
    clear_->move(width() - 1 - clear_->width(), (height() - clear_->height()) / 2);
}

void SidebarSearchField::paintEvent(QPaintEvent *) {
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = field_->hasFocus();
    AppTheme::paintContinuous(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, scheme.surfaceContainerLowest,
                              focused ? scheme.outline : scheme.outlineVariant);
    // The label uses the same end as the clear button. They never overlap, since the button is
    // shown only while there is text.
    if (field_->text().isEmpty() && !shortcutLabel_.isEmpty()) {
        const QFont font = theme.text(TextRole::labelSmall).font;
        painter.setFont(font);
        painter.setPen(scheme.onSurfaceVariant);
        const qreal width = QFontMetricsF(font).horizontalAdvance(shortcutLabel_);
        painter.drawText(QRectF(this->width() - 12 - width, 0, width + 1, height()), Qt::AlignVCenter, shortcutLabel_);
    }
}

}  // namespace pelto
