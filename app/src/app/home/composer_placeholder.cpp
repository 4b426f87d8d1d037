#include "app/home/composer_placeholder.h"

#include <QHBoxLayout>
#include <QPainter>

#include "shared/theme/app_theme.h"
#include <QPlainTextEdit>

namespace pelto {

namespace {
constexpr int kComposerMaxWidth = 720;
}

ComposerPlaceholder::ComposerPlaceholder(QWidget *parent) : QWidget(parent), field_(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("ComposerPlaceholder"));
    field_->setObjectName(QStringLiteral("composerField"));
    field_->setFixedHeight(72);
    field_->setMaximumWidth(kComposerMaxWidth);
    field_->setTabChangesFocus(true);
    field_->setFrameShape(QFrame::NoFrame);
    field_->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(36, 16, 36, 24);
    row->addStretch();
    row->addWidget(field_, 100);
    row->addStretch();
}

bool ComposerPlaceholder::hasFocus() const { return field_ && field_->hasFocus(); }

void ComposerPlaceholder::focus() {
    if (field_)
        field_->setFocus(Qt::OtherFocusReason);
}

void ComposerPlaceholder::paintEvent(QPaintEvent *) {
    if (!field_)
        return;
    // The box's frame around the field, as the message box draws it.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeData &theme = AppTheme::current();
    const QRectF box = QRectF(field_->geometry()).adjusted(-12, -8, 12, 8);
    AppTheme::paintContinuous(painter, box, 16, theme.scheme().surfaceContainerLow, theme.scheme().outlineVariant);
}

}  // namespace pelto
