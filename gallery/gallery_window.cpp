/*
 * Builds the sample window of a UI kit: a sidebar beside a scrolling page of cards that show the
 * shared widgets in the current theme and language. applyTheme installs a theme and then calls
 * rebuild, which makes a whole new widget tree from buildSidebar and buildContent; a language
 * change goes straight to rebuild. A new tree is needed because labels and icons take their
 * colours and texts when they are made. The chosen theme and the sidebar width live in the window,
 * so they outlast the tree. ReflowingCards watches the scroll viewport and moves the cards between
 * one and two columns. openOverlay shows the transient parts, such as the viewer, menus and
 * dialogs, by name.
 */
#include "gallery_window.h"

#include "l10n/app_localizations.h"
#include "shared/theme/app_fields.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_mark.h"
#include "shared/theme/app_switch.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/balanced_text.h"
#include "shared/widgets/bar_icon_buttons.h"
#include "shared/widgets/centred_flow_layout.h"
#include "shared/widgets/confirm_destructive.h"
#include "shared/widgets/content_unavailable.h"
#include "shared/widgets/count_badge.h"
#include "shared/widgets/delayed_progress.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/icon_tile.h"
#include "shared/widgets/image_viewer.h"
#include "shared/widgets/image_viewer_tap_target.h"
#include "shared/widgets/markdown_image_builder.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/quick_pick_dialog.h"
#include "shared/widgets/resize_handle.h"
#include "shared/widgets/segmented_buttons.h"
#include "shared/widgets/toast.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace pelto::gallery {

namespace {

// The gallery's own sample texts, in the app's two languages.
QString tr2(const char *english, const char *chinese) {
    // The language is read at the moment of the call, so a text already given to a widget keeps
    // its old language until rebuild makes the widget again.
    return QString::fromUtf8(AppLocalizations::current().isChinese() ? chinese : english);
}

// Light leaves the switch by break and shares the final return, so a value outside the four
// enumerators also gives the light theme. With no default label, a compiler can still warn when a
// new enumerator has no case.
const ThemeData &themeData(ThemeChoice choice) {
    switch (choice) {
    case ThemeChoice::dark:
        return AppTheme::dark();
    case ThemeChoice::highContrastLight:
        return AppTheme::highContrastLight();
    case ThemeChoice::highContrastDark:
        return AppTheme::highContrastDark();
    case ThemeChoice::light:
        break;
    }
    return AppTheme::light();
}

// An invalid colour, which is the default argument, stands for the theme's onSurface. Font and
// colour are fixed here, so a label does not follow a later theme change by itself.
QLabel *styledLabel(const QString &text, TextRole role, const QColor &color = QColor(), QWidget *parent = nullptr) {
    auto *label = new QLabel(text, parent);
    label->setFont(AppTheme::current().text(role).font);
    const QColor c = color.isValid() ? color : AppTheme::current().scheme().onSurface;
    // HexArgb keeps the alpha channel as #AARRGGBB; the plain name() would drop it and turn a
    // translucent colour opaque.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(c.name(QColor::HexArgb)));
    return label;
}

// A card: continuous(16) corners, the standard outline, a title and a body.
class Card : public QFrame {
public:
    // Title and optional subtitle go in first, then an inner layout that callers fill through
    // body(). An empty subtitle adds neither a label nor its 2 pixel gap.
    Card(const QString &title, const QString &subtitle, QWidget *parent = nullptr) : QFrame(parent) {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 16, 20, 20);
        column->setSpacing(0);
        column->addWidget(styledLabel(title, TextRole::titleMedium));
        if (!subtitle.isEmpty()) {
            column->addSpacing(2);
            column->addWidget(
                styledLabel(subtitle, TextRole::bodySmall, AppTheme::current().scheme().onSurfaceVariant));
        }
        column->addSpacing(16);
        // Added to the card's own layout below, so widgets that callers put in the body become
        // children of the card.
        body_ = new QVBoxLayout();
        body_->setSpacing(12);
        column->addLayout(body_);
        // Takes up the spare height when the neighbour in the same grid row is taller, so the
        // contents stay at the top instead of spreading out.
        column->addStretch(1);
    }
    QVBoxLayout *body() const { return body_; }

protected:
    // Asks for the theme at each paint rather than storing its colours, unlike the labels inside
    // the card.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const ThemeData &theme = AppTheme::current();
        AppTheme::paintContinuous(p, QRectF(rect()), 16, theme.scheme().surfaceContainerLowest,
                                  theme.interaction().standardOutline);
    }

private:
    QVBoxLayout *body_;
};

// The layout comes back without an owner; the caller's addLayout gives it one and moves the
// widgets in it under that layout's widget. Margins are zero so nested rows line up with the edges
// of the card body.
QHBoxLayout *row(QWidget *parent = nullptr, int spacing = 8) {
    auto *layout = new QHBoxLayout();
    Q_UNUSED(parent);
    layout->setSpacing(spacing);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// The variant is stored as a dynamic property on the button, where a style sheet selector can
// match it. A null variant leaves the property unset rather than empty.
QPushButton *button(const QString &text, const char *variant = nullptr) {
    auto *b = new QPushButton(text);
    if (variant)
        b->setProperty("variant", QString::fromLatin1(variant));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Sample pictures, drawn here so the gallery needs no files of its own.
QByteArray samplePicture(QSize size, int hue) {
    // A QImage made from a size starts with undefined pixels, so the sky fill below has to cover
    // the whole rectangle before anything else is drawn.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor::fromHsv(hue, 90, 250));
    // fromHsv takes hues from 0 to 359, so the sum is wrapped: 200 gives 230, while 340 would give
    // 10.
    sky.setColorAt(1, QColor::fromHsv((hue + 30) % 360, 140, 200));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(size.width() * 0.75, size.height() * 0.28), size.height() * 0.11, size.height() * 0.11);
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath hills;
        hills.moveTo(0, size.height());
        // Each layer starts lower and is painted over the one before, which puts the nearest hills
        // in front. For a height of 1000 the base lines are at 550, 680 and 810, and the wave
        // moves them by up to 70 either way.
        const qreal base = size.height() * (0.55 + 0.13 * layer);
        // About forty steps cross the picture, 40 pixels each at a width of 1600. The minimum of 1
        // keeps the loop advancing when the width is under 40 and the division gives 0.
        for (int x = 0; x <= size.width(); x += std::max(1, size.width() / 40))
            hills.lineTo(x,
                         base - std::sin(x / qreal(size.width()) * 6.28 * (1 + layer) + layer) * size.height() * 0.07);
        hills.lineTo(size.width(), size.height());
        // Nearer layers are more saturated and darker: saturation runs 110, 150, 190 and value
        // 150, 115, 80. With a hue of 200 the first layer wraps from 360 to 0.
        p.setBrush(QColor::fromHsv((hue + 160 + layer * 10) % 360, 110 + layer * 40, 150 - layer * 35));
        p.drawPath(hills);
    }
    // Ends painting explicitly, since the painter would otherwise stay active on the image until
    // the function returns, after the image has been saved.
    p.end();
    QByteArray bytes;
    // The buffer writes straight into bytes, so the encoded PNG is there to return once save is
    // done.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The list is made on the first call and shared by later ones, so the pictures are drawn and
// encoded once. The order is part of the contract: the thumbnails use entries 0 to 2, and
// openOverlay picks entry 2 as the single picture and entry 3 as the failing one.
QList<ViewerImage> sampleImages() {
    static const QList<ViewerImage> images = [] {
        QList<ViewerImage> list;
        list << ViewerImage::fromBytes(samplePicture({1600, 1000}, 200), QStringLiteral("shots/valley-at-dawn.png"));
        // One sample goes through a real file, so that file-backed images are shown beside
        // in-memory ones. The fixed name means a later run overwrites the same file instead of
        // leaving another behind.
        const QString file = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                                 .filePath(QStringLiteral("pelto-gallery-lake.png"));
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(samplePicture({1200, 900}, 150));
        // Closing flushes QFile's buffer, so the picture is complete on disk before buildContent
        // or the viewer reads it.
        out.close();
        list << ViewerImage::fromFile(file);
        list << ViewerImage::fromBytes(samplePicture({400, 300}, 20), QStringLiteral("thumbnail.png"));
        // These bytes cannot be decoded as an image, which gives the viewer a failure to show.
        list << ViewerImage::fromBytes(QByteArray("not a picture"), QStringLiteral("broken.png"));
        return list;
    }();
    return images;
}

// A thumbnail for the tap target: the picture cropped into a rounded square.
class Thumbnail : public QWidget {
public:
    Thumbnail(const QByteArray &bytes, QWidget *parent = nullptr) : QWidget(parent) {
        // If the bytes do not decode, picture_ stays null and painting draws nothing in the fixed
        // 120 by 84 area.
        picture_.loadFromData(bytes);
        setFixedSize(120, 84);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setClipPath(AppTheme::continuous(QRectF(rect()), 10));
        // Scales until both sides are covered, then centres, so the clip cuts off the excess. A
        // 1600 by 1000 picture becomes 134.4 by 84 and loses 7.2 on the left and right; 1200 by
        // 900 becomes 120 by 90 and loses 3 at the top and bottom.
        const QSizeF size = QSizeF(picture_.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(QRectF(rect()).center() - QPointF(size.width() / 2, size.height() / 2), size), picture_);
    }

private:
    QImage picture_;
};

// A tile filled with one colour role and lettered in the colour meant to be read on it, so poor
// contrast between the pair shows at once.
class Swatch : public QWidget {
public:
    Swatch(const QString &name, QColor fill, QColor ink, QWidget *parent = nullptr)
        : QWidget(parent), name_(name), fill_(fill), ink_(ink) {
        // Wide enough for the longest role name; a narrower one ends in an ellipsis.
        setMinimumSize(
            std::max(132,
                     QFontMetrics(AppTheme::current().text(TextRole::labelMedium).font).horizontalAdvance(name) + 18),
            56);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Keeps the full role name available when the painted one is cut short.
        setToolTip(name);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        AppTheme::paintContinuous(p, QRectF(rect()), 10, fill_, AppTheme::current().interaction().standardOutline);
        p.setPen(ink_);
        p.setFont(AppTheme::current().text(TextRole::labelMedium).font);
        const QRect text = rect().adjusted(10, 8, -8, -8);
        // The elision measures with the painter's current font, so the font must be set before
        // this line. The text width is the tile less 10 on the left and 8 on the right, the same
        // 18 that the constructor adds to its minimum.
        p.drawText(text, Qt::AlignLeft | Qt::AlignTop, p.fontMetrics().elidedText(name_, Qt::ElideRight, text.width()));
        p.setFont(AppTheme::current().text(TextRole::labelSmall).font);
        // The caption is read from the fill itself, as #RRGGBB in capitals, so it cannot drift
        // from the colour shown. Alpha is not part of it.
        p.drawText(rect().adjusted(10, 8, -8, -8), Qt::AlignLeft | Qt::AlignBottom, fill_.name().toUpper());
    }

private:
    QString name_;
    QColor fill_, ink_;
};

// Shows one corner radius on a raised box, with the radius as a caption and the shadow in its
// resting or lifted form.
class ShapeSample : public QWidget {
public:
    ShapeSample(qreal radius, bool lifted, QWidget *parent = nullptr)
        : QWidget(parent), radius_(radius), lifted_(lifted) {
        setFixedSize(120, 96);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const ThemeData &theme = AppTheme::current();
        // The 120 by 96 widget leaves a box of 92 by 60. The margins give the shadow room inside
        // the widget, outside which painting is clipped, and the deeper one at the bottom also
        // holds the caption, which starts at y 78.
        const QRectF box = QRectF(rect()).adjusted(14, 10, -14, -26);
        // The shadow is painted before the box so that the fill covers the part of it underneath.
        AppTheme::paintRaisedShadow(p, box, radius_, theme.scheme(), lifted_);
        AppTheme::paintContinuous(p, box, radius_, theme.scheme().surfaceContainerLowest,
                                  theme.interaction().standardOutline);
        p.setPen(theme.scheme().onSurfaceVariant);
        p.setFont(theme.text(TextRole::labelSmall).font);
        // From 999 up the number stands for fully rounded ends rather than a real measure, so the
        // caption says so.
        const QString label = radius_ >= 999 ? QStringLiteral("999 (pill)") : QString::number(radius_);
        p.drawText(QRectF(0, height() - 18, width(), 16), Qt::AlignCenter,
                   label + (lifted_ ? QStringLiteral(" · lifted") : QString()));
    }

private:
    qreal radius_;
    bool lifted_;
};

class IconCell : public QWidget {
public:
    IconCell(char16_t glyph, QWidget *parent = nullptr) : QWidget(parent), glyph_(glyph) { setFixedSize(64, 58); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const ThemeData &theme = AppTheme::current();
        // Centres the 20 pixel glyph: in a cell 64 wide it starts at x 22, above the code point
        // text that begins at y 34.
        AppIcons::paint(p, QRectF((width() - 20) / 2.0, 8, 20, 20), glyph_, theme.scheme().onSurface);
        p.setPen(theme.scheme().onSurfaceVariant);
        p.setFont(theme.text(TextRole::labelSmall).font);
        // Printed in hexadecimal, so a cell can be matched with the character constants used in
        // code: 0xE03F reads E03F.
        p.drawText(QRectF(0, 34, width(), 16), Qt::AlignCenter, QString::number(int(glyph_), 16).toUpper());
    }

private:
    char16_t glyph_;
};

// The side panel's background: surfaceContainerLow, sinking back from the page.
class SidePanel : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), AppTheme::current().scheme().surfaceContainerLow);
    }
};

class Page : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), AppTheme::current().scheme().surface);
    }
};

}  // namespace

// Going through applyTheme means the window already has its full contents when the constructor
// returns.
GalleryWindow::GalleryWindow(ThemeChoice theme) : theme_(theme) {
    setWindowTitle(QStringLiteral("Pelto UI kit"));
    applyTheme(theme);
}

// The theme must be installed before rebuild, because the builders read AppTheme::current() while
// they make their widgets. In the other order the window would be built in the previous theme.
void GalleryWindow::applyTheme(ThemeChoice theme) {
    theme_ = theme;
    AppTheme::install(themeData(theme));
    rebuild();
}

// Builds a fresh tree and swaps it in, so typed text, the scroll position and switch states go
// back to their starting values. Anything that should survive has to be kept in the window, as
// sidebarWidth_ is.
void GalleryWindow::rebuild() {
    auto *root = new Page;
    auto *layout = new QHBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QWidget *sidebar = buildSidebar();
    sidebar->setFixedWidth(sidebarWidth_);
    layout->addWidget(sidebar);
    // The callbacks hold the sidebar as a plain pointer. That works because the handle and the
    // sidebar are children of the same root and go away together.
    auto *handle = new ResizeHandle(
        ResizeHandle::Axis::horizontal,
        [this, sidebar](qreal delta) {
            // The member is updated first and then applied, so the next rebuild starts from the
            // dragged width. The result is held between 180 and 420: from 410, a drag of 25 gives
            // 435 and ends at 420.
            sidebarWidth_ = std::clamp(int(sidebarWidth_ + delta), 180, 420);
            sidebar->setFixedWidth(sidebarWidth_);
        },
        {},
        [this, sidebar] {
            // Goes back to a width of 232 whatever the drags have left. The member has to change
            // too, or the next drag would start from the old width.
            sidebarWidth_ = 232;
            sidebar->setFixedWidth(sidebarWidth_);
        });
    handle->setToolTip(tr2("Drag to resize, or past the edge to hide", "拖曳以調整大小，或拖過邊緣以隱藏"));
    layout->addWidget(handle);
    // With the sidebar at a fixed width, the stretch of 1 gives the content the rest of the
    // window.
    layout->addWidget(buildContent(), 1);
    // The main window takes ownership of the new root and disposes of the previous central widget,
    // so pointers into the old tree must not be kept across a rebuild.
    setCentralWidget(root);
}

// Returns a panel without a parent; rebuild sets its width and puts it in the root layout, which
// takes it over.
QWidget *GalleryWindow::buildSidebar() {
    const ThemeData &theme = AppTheme::current();
    auto *panel = new SidePanel;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(14, 16, 14, 14);
    column->setSpacing(6);
    auto *brand = row();
    brand->setSpacing(10);
    brand->addWidget(new AppMark(28));
    brand->addWidget(styledLabel(QStringLiteral("Pelto"), TextRole::titleMedium));
    brand->addStretch();
    column->addLayout(brand);
    column->addSpacing(14);

    auto *search = new QLineEdit;
    search->setPlaceholderText(tr2("Search controls", "搜尋控制項"));
    searchPrefixIcon(search, AppIcons::search);
    column->addWidget(search);
    column->addSpacing(8);

    auto *list = new QListWidget;
    list->setIconSize(QSize(18, 18));
    const QList<std::pair<char16_t, QString>> sections = {
        {0xE03F, tr2("Overview", "總覽")}, {0xE036, tr2("Image viewer", "圖片檢視器")},
        {0xE02D, tr2("Fields", "欄位")},   {0xE033, tr2("Feedback", "回饋")},
        {0xE043, tr2("Icons", "圖示")},    {0xE04C, tr2("Shapes and shadows", "形狀與陰影")},
    };
    for (const auto &[glyph, text] : sections) {
        // The icon is tinted with the current theme's colour when it is made, which is one reason
        // a theme change needs a new list.
        auto *item = new QListWidgetItem(AppIcons::icon(glyph, theme.scheme().onSurfaceVariant, 18), text);
        // Only the row height of 36 matters here; the width of 0 asks for nothing, and the list
        // view stretches its rows to its own width.
        item->setSizeHint(QSize(0, 36));
        list->addItem(item);
    }
    list->setCurrentRow(0);
    list->setFocusPolicy(Qt::NoFocus);
    // The stretch lets the list take the spare height, which keeps the footer at the bottom of the
    // panel.
    column->addWidget(list, 1);

    auto *footer = row();
    footer->addWidget(styledLabel(tr2("Components", "元件"), TextRole::labelMedium, theme.scheme().onSurfaceVariant));
    footer->addStretch();
    footer->addWidget(new CountBadge(24));
    column->addLayout(footer);
    return panel;
}

// Lays the cards out in two columns where there is room and in one where there is not, so a narrow
// window scrolls down, never sideways. Wide cards span both columns.
class ReflowingCards : public QObject {
public:
    // As a child of the viewport it lives exactly as long as the widget it watches, so nothing
    // else has to hold or delete it.
    ReflowingCards(QGridLayout *grid, QWidget *viewport) : QObject(viewport), grid_(grid) {
        viewport->installEventFilter(this);
    }
    // Places the whole list again after each card, so a card can be added at any time, whatever
    // the column count is. The order of the calls is the order on the page.
    void add(QWidget *card, bool wide) {
        cards_.append({card, wide});
        place();
    }

protected:
    // Acts when the column count changes, not on each pixel of a resize. It returns false so that
    // the viewport and its scroll area still receive the event.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Resize) {
            const int columns = static_cast<QWidget *>(watched)->width() >= kTwoColumnWidth ? 2 : 1;
            if (columns != columns_) {
                columns_ = columns;
                place();
            }
        }
        return false;
    }

private:
    // Below this width two cards side by side would be narrower than their controls.
    static constexpr int kTwoColumnWidth = 1040;

    // Works out the positions from scratch. With two columns, the sequence narrow, narrow, wide,
    // narrow, narrow fills row 0, then row 1 across, then row 2; with one column the same cards
    // take rows 0 to 4.
    void place() {
        // The cards are taken out of the grid first, because adding a widget again would not clear
        // its old cell. Removing one from the layout keeps its parent, so it is neither deleted
        // nor hidden.
        for (const auto &[card, wide] : cards_)
            grid_->removeWidget(card);
        int row = 0, column = 0;
        for (const auto &[card, wide] : cards_) {
            if (columns_ == 1 || wide) {
                // A wide card cannot share a row, so after a single narrow card it moves to the
                // next one and leaves the right cell empty.
                if (column > 0)
                    ++row;
                grid_->addWidget(card, row++, 0, 1, columns_);
                column = 0;
            } else {
                grid_->addWidget(card, row, column);
                if (++column == columns_) {
                    column = 0;
                    ++row;
                }
            }
        }
        // An empty second column with a stretch would still claim half the width, so its stretch
        // drops to 0 in the one-column layout.
        grid_->setColumnStretch(1, columns_ == 2 ? 1 : 0);
    }

    QGridLayout *grid_;
    QList<std::pair<QWidget *, bool>> cards_;
    // Starts at two, so the cards are placed in pairs until the viewport's first resize reports a
    // width.
    int columns_ = 2;
};

// Builds the header and tabs, then one card after another, each finished before it goes to the
// grid. The colours in s are read now and handed to the widgets, so this has to run after the
// theme is installed.
QWidget *GalleryWindow::buildContent() {
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &s = theme.scheme();
    auto *scroll = new QScrollArea;
    // Makes the page follow the viewport's width, which lets the texts wrap and the cards reflow
    // instead of keeping one fixed page width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(32, 22, 32, 32);
    column->setSpacing(20);

    // Header with the theme and language pickers.
    auto *header = row(nullptr, 12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = styledLabel(tr2("UI kit", "介面元件"), TextRole::headlineSmall);
    // Replaces the font that styledLabel has just set with the display form of the same text role.
    title->setFont(AppTheme::display(theme.text(TextRole::headlineSmall).font));
    titles->addWidget(title);
    // Wrapping, in balanced lines, lets the header give way in a narrow window instead of widening the page.
    auto *subtitle =
        new BalancedText(tr2("Every control of the app in one place.", "應用程式的所有控制項，集中於一處。"),
                         theme.text(TextRole::bodyMedium).font, s.onSurfaceVariant);
    subtitle->setLeading(true);
    titles->addWidget(subtitle);
    // The titles take the free room, so the subtitle wraps only when the pickers need its space.
    header->addLayout(titles, 1);
    using ThemeDropdown = AppDropdown<int>;
    // The option keys are cast to and from ThemeChoice, so they must match the enumerator values.
    // The change waits for the event loop because applyTheme replaces the tree that holds this
    // very picker, whose callback is still running at that point.
    auto *themePicker = new ThemeDropdown(
        int(theme_),
        {{0, tr2("Light", "淺色")},
         {1, tr2("Dark", "深色")},
         {2, tr2("High contrast light", "高對比淺色")},
         {3, tr2("High contrast dark", "高對比深色")}},
        [this](int v) { QTimer::singleShot(0, this, [this, v] { applyTheme(ThemeChoice(v)); }); }, tr2("Theme", "主題"),
        QString(), 200);
    auto *languagePicker = new AppDropdown<int>(
        AppLocalizations::current().isChinese() ? 1 : 0,
        {{0, QStringLiteral("English")}, {1, QStringLiteral("繁體中文")}},
        [this](int v) {
            // The language is switched at once and only the rebuild is deferred, so the new
            // widgets find it already in place when tr2 picks their texts.
            AppLocalizations::setLanguage(v == 1 ? AppLocalizations::Language::chinese
                                                 : AppLocalizations::Language::english);
            // With the window as the timer's context, a rebuild still waiting is dropped if the
            // window is destroyed first.
            QTimer::singleShot(0, this, [this] { rebuild(); });
        },
        tr2("Language", "語言"), QString(), 160);
    header->addWidget(themePicker, 0, Qt::AlignVCenter);
    header->addWidget(languagePicker, 0, Qt::AlignVCenter);
    auto *headerIcons = new QWidget;
    auto *headerIconsRow = new QHBoxLayout(headerIcons);
    // Centred on the dropdowns' frames, not on their label room.
    headerIconsRow->setContentsMargins(0, AppDropdownField::kLabelRoom, 0, 0);
    headerIconsRow->setSpacing(2);
    headerIconsRow->addWidget(new IconButton(0xE044, tr2("New chat", "新對話")));
    headerIconsRow->addWidget(new IconButton(0xE043, tr2("More", "更多")));
    header->addWidget(new BarIconButtons(headerIcons), 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto *tabs = new QTabBar;
    tabs->addTab(tr2("Controls", "控制項"));
    tabs->addTab(tr2("Colours", "顏色"));
    tabs->addTab(tr2("Type", "文字"));
    tabs->setDrawBase(false);
    tabs->setExpanding(false);
    column->addWidget(tabs);

    auto *grid = new QGridLayout;
    // Takes the viewport rather than the page, because the width that is really visible decides
    // the number of columns.
    auto *cards = new ReflowingCards(grid, scroll->viewport());
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(20);
    grid->setColumnStretch(0, 1);
    // Equal stretches make the two columns the same width. Placing the cards sets this second one
    // again to suit the column count.
    grid->setColumnStretch(1, 1);

    // Buttons
    auto *buttons =
        new Card(tr2("Buttons", "按鈕"), tr2("Filled, outlined, text and icon buttons", "實心、外框、文字與圖示按鈕"));
    auto *r1 = row();
    r1->addWidget(button(tr2("Continue", "繼續"), "filled"));
    r1->addWidget(button(tr2("Open folder", "開啟資料夾")));
    r1->addWidget(button(tr2("Not now", "稍後再說"), "text"));
    auto *off = button(tr2("Disabled", "已停用"), "filled");
    off->setEnabled(false);
    r1->addWidget(off);
    r1->addStretch();
    buttons->body()->addLayout(r1);
    auto *r2 = row(nullptr, 4);
    for (char16_t g : {char16_t(0xE02D), char16_t(0xE033), char16_t(0xE065), char16_t(0xE032)})
        r2->addWidget(new IconButton(g));
    // The inspector toggle is the sidebar's picture turned towards the right edge.
    auto *selected = new IconButton(AppIcons::panelLeft, tr2("Hide inspector", "隱藏檢查器"));
    selected->setFlipped(true);
    selected->setCheckable(true);
    selected->setChecked(true);
    r2->addWidget(selected);
    auto *disabled = new IconButton(0xE021);
    disabled->setEnabled(false);
    r2->addWidget(disabled);
    r2->addSpacing(12);
    r2->addWidget(new IconTile(0xE02F, false));
    r2->addWidget(new IconTile(0xE022, true));
    r2->addSpacing(12);
    r2->addWidget(new CountBadge(3), 0, Qt::AlignVCenter);
    r2->addWidget(new CountBadge(128), 0, Qt::AlignVCenter);
    r2->addStretch();
    buttons->body()->addLayout(r2);
    auto *danger = row();
    auto *deleteButton = button(tr2("Delete chat…", "刪除對話…"), "danger");
    // Goes through openOverlay, so the button and any caller using the name get the same dialog.
    connect(deleteButton, &QPushButton::clicked, this, [this] { openOverlay(QStringLiteral("dialog")); });
    danger->addWidget(deleteButton);
    auto *check = new QCheckBox(tr2("Ask before deleting", "刪除前先詢問"));
    check->setChecked(true);
    danger->addWidget(check);
    danger->addSpacing(8);
    auto *toggle = new AppSwitch;
    toggle->setChecked(true);
    danger->addWidget(toggle);
    danger->addWidget(new AppSwitch);
    danger->addStretch();
    buttons->body()->addLayout(danger);
    auto *chips = row(nullptr, 6);
    chips->addWidget(new SegmentedButtons({tr2("Day", "日"), tr2("Week", "週"), tr2("Month", "月")}, 1));
    chips->addSpacing(18);
    for (const QString &text : {tr2("Files", "檔案"), tr2("Changes", "變更"), tr2("Terminal", "終端機")}) {
        auto *chip = button(text, "chip");
        chip->setCheckable(true);
        // Both sides come from tr2 in the same language, so the comparison finds the middle chip
        // in English and in Chinese alike. The chips are independent toggles and can all be on
        // together.
        chip->setChecked(text == tr2("Changes", "變更"));
        chips->addWidget(chip);
    }
    chips->addStretch();
    buttons->body()->addLayout(chips);
    cards->add(buttons, false);

    // Fields
    auto *fields =
        new Card(tr2("Fields", "欄位"), tr2("Text fields, search and dropdowns", "文字欄位、搜尋與下拉選單"));
    auto *name = new QLineEdit(tr2("Refactor the parser", "重構剖析器"));
    fields->body()->addWidget(name);
    auto *find = new QLineEdit;
    find->setPlaceholderText(tr2("Search files", "搜尋檔案"));
    searchPrefixIcon(find, AppIcons::search);
    fields->body()->addWidget(find);
    auto *f2 = row(nullptr, 12);
    // The three dropdowns cover different states: a chosen value among several, no value with only
    // a placeholder, and a single value with a null callback.
    f2->addWidget(new AppDropdown<QString>(
        QStringLiteral("sonnet"),
        {{QStringLiteral("sonnet"), QStringLiteral("Claude Sonnet 5.5")},
         {QStringLiteral("opus"), QStringLiteral("Claude Opus 5.5")},
         {QStringLiteral("gpt"), QStringLiteral("GPT-6.2")}},
        [](QString) {}, tr2("Model", "模型")));
    f2->addWidget(new AppDropdown<QString>(
        std::nullopt, {{QStringLiteral("a"), QStringLiteral("A")}}, [](QString) {}, QString(),
        tr2("Effort", "推理強度")));
    f2->addWidget(new AppDropdown<QString>(QStringLiteral("ro"), {{QStringLiteral("ro"), tr2("Read only", "唯讀")}},
                                           nullptr, tr2("Access", "權限")));
    // Comes after the dropdowns have been added, as it is given the row and not the fields.
    fitDropdownRow(f2);
    fields->body()->addLayout(f2);
    fields->body()->addStretch();
    cards->add(fields, false);

    // Images
    auto *images =
        new Card(tr2("Images", "圖片"), tr2("Thumbnails open the full-screen viewer", "縮圖會開啟全螢幕檢視器"));
    auto *thumbs = row(nullptr, 10);
    const QList<ViewerImage> samples = sampleImages();
    // Stops at three so the undecodable fourth sample gets no thumbnail. The tap target still
    // receives the full list with i as its position, so that sample is part of what it can show.
    for (int i = 0; i < 3; ++i) {
        // In-memory samples carry their bytes; a file-backed one is read from disk just below. If
        // neither yields data, the thumbnail is left blank.
        QByteArray bytes = samples[i].bytes.value_or(QByteArray());
        if (samples[i].file) {
            QFile in(*samples[i].file);
            if (in.open(QIODevice::ReadOnly))
                bytes = in.readAll();
        }
        thumbs->addWidget(new ImageViewerTapTarget(samples, i, 10, true, new Thumbnail(bytes)));
    }
    thumbs->addStretch();
    images->body()->addLayout(thumbs);
    const MarkdownImageRenderer render = markdownImageBuilder();
    auto *md = row(nullptr, 10);
    // The two samples differ on purpose in what the renderer is given: a relative path with a
    // description, and an address with a scheme other than http and no description.
    md->addWidget(render(QStringLiteral("img/diagram.png"), QString(), tr2("diagram", "示意圖"), nullptr));
    md->addWidget(render(QStringLiteral("ftp://example.com/a.png"), QString(), QString(), nullptr));
    md->addStretch();
    images->body()->addLayout(md);
    auto *open = button(tr2("Open viewer", "開啟檢視器"));
    connect(open, &QPushButton::clicked, this, [this] { openOverlay(QStringLiteral("viewer")); });
    auto *r3 = row();
    r3->addWidget(open);
    r3->addStretch();
    images->body()->addLayout(r3);
    cards->add(images, false);

    // Feedback
    auto *feedback = new Card(tr2("Feedback", "回饋"), tr2("Progress, notices and pickers", "進度、通知與選擇器"));
    auto *r4 = row(nullptr, 16);
    r4->addWidget(new ProgressSpinner(nullptr, 24, 3));
    r4->addWidget(new DelayedProgress(nullptr, 24));
    auto *bar = new QProgressBar;
    bar->setRange(0, 100);
    bar->setValue(62);
    bar->setTextVisible(false);
    // The bar alone has a stretch, so it fills what the two spinners leave of the row.
    r4->addWidget(bar, 1);
    feedback->body()->addLayout(r4);
    auto *r5 = row();
    auto *toast = button(tr2("Show toast", "顯示通知"));
    connect(toast, &QPushButton::clicked, this, [this] { openOverlay(QStringLiteral("toast")); });
    auto *pick = button(tr2("Quick pick", "快速選取"));
    connect(pick, &QPushButton::clicked, this, [this] { openOverlay(QStringLiteral("quickpick")); });
    r5->addWidget(toast);
    r5->addWidget(pick);
    r5->addStretch();
    feedback->body()->addLayout(r5);
    feedback->body()->addWidget(
        new BalancedText(tr2("Balanced text wraps a long sentence into lines of about the same length, so a heading "
                             "never ends on a lonely word.",
                             "平衡文字會把較長的句子斷成長度相近的幾行，讓標題不會只剩一個字孤零零地落在最後一行。"),
                         theme.text(TextRole::bodyMedium).font, s.onSurfaceVariant, 1.45));
    cards->add(feedback, false);

    // Empty states
    auto *empty = new Card(tr2("Empty states", "空白狀態"), QString());
    auto *r6 = row(nullptr, 12);
    auto *retry = button(tr2("Try again", "再試一次"), "filled");
    auto *details = button(tr2("Details", "詳細資訊"));
    auto *history = button(tr2("Open history", "開啟紀錄"));
    // Side by side, the two states share one size and the same parts, so their titles sit on one line.
    auto *plain = new ContentUnavailable(
        0xE033, tr2("Nothing to go back to", "沒有可返回的位置"),
        tr2("Restore points appear after the agent edits files.", "代理程式修改檔案後，還原點會顯示在這裡。"),
        {history});
    auto *failed =
        new ContentUnavailable(0xE026, tr2("Couldn't load the repository", "無法載入儲存庫"),
                               tr2("git exited with code 128.", "git 以代碼 128 結束。"), {retry, details}, true);
    // The same minimum for both keeps the pair level, even though only one of them has two
    // buttons.
    plain->setMinimumHeight(250);
    failed->setMinimumHeight(250);
    r6->addWidget(plain, 1);
    r6->addWidget(failed, 1);
    empty->body()->addLayout(r6);
    // Wide, so the two states have the full page to stand side by side.
    cards->add(empty, true);

    // Colours
    auto *colours = new Card(tr2("Colour roles", "顏色角色"), QString());
    // Flowing rows, so the swatches and icons wrap in a narrow window instead of widening the page.
    auto *swatchBox = new QWidget;
    auto *swatches = new CentredFlowLayout(swatchBox, 8, 8);
    // Each entry pairs a fill with the ink used on top of it. The names are code identifiers and
    // therefore stay untranslated; warning is computed from the scheme instead of being read from
    // a field, and borrows the surface colour as its ink.
    const QList<std::tuple<const char *, QColor, QColor>> roles = {
        {"primary", s.primary, s.onPrimary},
        {"secondary", s.secondary, s.onSecondary},
        {"tertiary", s.tertiary, s.onTertiary},
        {"error", s.error, s.onError},
        {"surface", s.surface, s.onSurface},
        {"surfaceContainerLow", s.surfaceContainerLow, s.onSurface},
        {"surfaceContainerHigh", s.surfaceContainerHigh, s.onSurface},
        {"surfaceContainerHighest", s.surfaceContainerHighest, s.onSurface},
        {"inverseSurface", s.inverseSurface, s.onInverseSurface},
        {"tertiaryContainer", s.tertiaryContainer, s.onTertiaryContainer},
        {"errorContainer", s.errorContainer, s.onErrorContainer},
        {"warning", AppTheme::warning(s), s.surface},
    };
    for (int i = 0; i < roles.size(); ++i) {
        const auto &[label, fill, ink] = roles[i];
        swatches->addWidget(new Swatch(QString::fromLatin1(label), fill, ink));
    }
    colours->body()->addWidget(swatchBox);
    cards->add(colours, true);

    // Type
    auto *type = new Card(tr2("Text roles", "文字角色"), QString());
    const QList<std::pair<TextRole, const char *>> typeRoles = {
        {TextRole::headlineSmall, "headlineSmall"}, {TextRole::titleLarge, "titleLarge"},
        {TextRole::titleMedium, "titleMedium"},     {TextRole::titleSmall, "titleSmall"},
        {TextRole::bodyLarge, "bodyLarge"},         {TextRole::bodyMedium, "bodyMedium"},
        {TextRole::bodySmall, "bodySmall"},         {TextRole::labelLarge, "labelLarge"},
        {TextRole::labelMedium, "labelMedium"},     {TextRole::labelSmall, "labelSmall"},
    };
    auto *typeGrid = new QGridLayout;
    typeGrid->setHorizontalSpacing(24);
    typeGrid->setVerticalSpacing(6);
    for (int i = 0; i < typeRoles.size(); ++i) {
        // The name column uses one small style throughout, so the sample beside it is what shows
        // the role. The role names are identifiers, the same in both languages.
        typeGrid->addWidget(
            styledLabel(QString::fromLatin1(typeRoles[i].second), TextRole::labelMedium, s.onSurfaceVariant), i, 0);
        typeGrid->addWidget(
            styledLabel(tr2("The quick brown fox reviews the diff", "敏捷的狐狸檢閱了差異"), typeRoles[i].first), i, 1);
    }
    typeGrid->setColumnStretch(1, 1);
    type->body()->addLayout(typeGrid);
    cards->add(type, false);

    // Shapes and marks
    auto *shapes = new Card(tr2("Shapes and marks", "形狀與標誌"), QString());
    auto *r7 = row(nullptr, 4);
    // The radii go from small to fully rounded, and just the middle sample is lifted, so both
    // shadow forms can be compared.
    r7->addWidget(new ShapeSample(8, false));
    r7->addWidget(new ShapeSample(16, true));
    r7->addWidget(new ShapeSample(999, false));
    r7->addStretch();
    shapes->body()->addLayout(r7);
    auto *r8 = row(nullptr, 16);
    r8->addWidget(new AppMark(24), 0, Qt::AlignVCenter);
    r8->addWidget(new AppMark(48), 0, Qt::AlignVCenter);
    r8->addWidget(new AppMark(96), 0, Qt::AlignVCenter);
    // Repeats the 48 pixel mark with an explicit ink, next to the ones that use their default
    // colouring.
    r8->addWidget(new AppMark(48, nullptr, s.onSurface), 0, Qt::AlignVCenter);
    r8->addStretch();
    shapes->body()->addLayout(r8);
    cards->add(shapes, false);

    // Icons
    auto *icons = new Card(tr2("Icons", "圖示"),
                           tr2("Every glyph of the icon font by code point", "圖示字型的每個字符，依碼位排列"));
    auto *iconBox = new QWidget;
    auto *iconGrid = new CentredFlowLayout(iconBox, 4, 4);
    // The cells come from the icon set's own list, so a glyph added there appears without a change
    // here.
    for (char16_t point : AppIcons::codePoints())
        iconGrid->addWidget(new IconCell(point));
    icons->body()->addWidget(iconBox);
    cards->add(icons, true);

    // Attaching the grid to the page's layout is what makes the cards children of the page; until
    // then they have no parent.
    column->addLayout(grid);
    column->addStretch();
    // The scroll area takes ownership of the page. This comes after the layout is complete, since
    // a layout installed after setWidget can leave the page invisible.
    scroll->setWidget(page);
    return scroll;
}

// Each name leads to one branch that returns, and an unknown name does nothing. The page's buttons
// use viewer, dialog, toast and quickpick; the other names are for callers that want a certain
// state on screen, and those that map or measure positions need a window that already has its
// size.
void GalleryWindow::openOverlay(const QString &name) {
    // Matches by prefix, so viewer-failed, viewer-single and viewer-zoomed share this branch. An
    // unfamiliar suffix just opens the full list at the first picture.
    if (name.startsWith(QLatin1String("viewer"))) {
        const QList<ViewerImage> images = sampleImages();
        // Index 3 is the sample that cannot be decoded. The other forms start at 0, which is also
        // the sole valid index of the one-picture list.
        const int start = name == QLatin1String("viewer-failed") ? 3 : (name == QLatin1String("viewer-single") ? 0 : 0);
        // The single form shows the small 400 by 300 sample in a list of its own, so there is no
        // neighbour to move to.
        QList<ViewerImage> shown = name == QLatin1String("viewer-single") ? QList<ViewerImage>{images[2]} : images;
        auto *viewer = new ImageViewer(this, shown, start);
        // The zoom waits 600 milliseconds and reads the viewer's size when it fires, not now. On a
        // viewer of 1000 by 800 it zooms to 2.5 around the point 400, 360. The viewer is the
        // timer's context, so destroying it earlier cancels the zoom.
        if (name == QLatin1String("viewer-zoomed"))
            QTimer::singleShot(600, viewer, [viewer] {
                viewer->zoomTo(2.5, QPointF(viewer->width() * 0.4, viewer->height() * 0.45));
            });
        return;
    }
    if (name == QLatin1String("tooltip")) {
        // As if the pointer rested low on the first icon button with a tooltip.
        for (IconButton *button : findChildren<IconButton *>()) {
            if (button->toolTip().isEmpty())
                continue;
            // The point lies 4 pixels above the bottom edge, halfway across: 16, 28 on a button of
            // 32 by 32.
            const QPoint local(button->width() / 2, button->height() - 4);
            QHelpEvent help(QEvent::ToolTip, local, button->mapToGlobal(local));
            // sendEvent delivers before it returns and takes no ownership, which is why the event
            // can live on the stack. The loop then stops, as one tooltip is enough.
            QApplication::sendEvent(button, &help);
            break;
        }
        return;
    }
    if (name == QLatin1String("context-menu")) {
        auto *menu = new QMenu(this);
        // popup returns at once and nothing keeps the pointer, so the menu has to delete itself
        // when it closes; otherwise each call would leave one more under the window.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const QColor ink = AppTheme::current().scheme().onSurfaceVariant;
        menu->addAction(AppIcons::icon(0xE044, ink, 18), tr2("New chat", "新對話"));
        menu->addAction(AppIcons::icon(0xE01F, ink, 18), tr2("Copy", "複製"));
        menu->addSeparator();
        menu->addAction(AppIcons::icon(0xE021, ink, 18), tr2("Clear messages", "清除訊息"));
        // popup expects screen coordinates, so the point halfway across the window and 200 down is
        // mapped first.
        menu->popup(mapToGlobal(QPoint(width() / 2, 200)));
        return;
    }
    if (name == QLatin1String("menu")) {
        // The search follows the order in which widgets joined the tree. The header's pickers are
        // attached before the cards, and a dropdown added ahead of the model field would shift the
        // index used below.
        const QList<AppDropdownField *> fields = findChildren<AppDropdownField *>();
        if (fields.size() > 2)
            fields[2]->showPopup();  // the model field, after the two pickers
        return;
    }
    if (name == QLatin1String("dialog")) {
        // No answer is used here, so nothing is deleted whatever the user chooses.
        confirmDestructive(
            this, tr2("Delete this chat?", "要刪除這個對話嗎？"),
            tr2("The chat and its restore points are removed for good. Files the agent changed stay as they are.",
                "對話與其還原點將永久移除。代理程式修改過的檔案會維持現狀。"),
            tr2("Delete", "刪除"));
        return;
    }
    if (name == QLatin1String("toast")) {
        // Undo runs an empty function, so pressing it changes nothing. The duration given is six
        // seconds.
        showToast(this, tr2("Saved the image", "已儲存圖片"),
                  {tr2("Undo", "復原"), [] {}, std::chrono::milliseconds(6000), true});
        return;
    }
    if (name == QLatin1String("quickpick")) {
        const QStringList all = {QStringLiteral("app/src/shared/theme/app_theme.cpp"),
                                 QStringLiteral("app/src/shared/theme/app_icons.cpp"),
                                 QStringLiteral("app/src/shared/widgets/image_viewer.cpp"),
                                 QStringLiteral("app/src/shared/widgets/quick_pick_dialog.cpp"),
                                 QStringLiteral("app/l10n/app_localizations.h"),
                                 QStringLiteral("gallery/gallery_window.cpp"),
                                 QStringLiteral("README.md")};
        auto *field = new QLineEdit;
        auto *list = new QListWidget;
        // The list never takes the focus, so typing stays in the field while the highlighted row
        // moves.
        list->setFocusPolicy(Qt::NoFocus);
        // Captures the pointer and the paths by value, because it runs on later text changes,
        // after this function has returned.
        auto fill = [list, all](const QString &query) {
            list->clear();
            for (const QString &path : all)
                if (path.contains(query, Qt::CaseInsensitive)) {
                    auto *item = new QListWidgetItem(
                        AppIcons::icon(AppIcons::file, AppTheme::current().scheme().onSurfaceVariant, 18), path);
                    item->setSizeHint(QSize(0, 36));
                    list->addItem(item);
                }
            // Clearing the list loses the selection, so the first match is selected again after
            // each change. With no match there is no row to select.
            list->setCurrentRow(0);
        };
        fill(QString());
        // The list is the connection's context, so filtering stops when the list is destroyed and
        // the captured pointer is never used after that.
        connect(field, &QLineEdit::textChanged, list, fill);
        auto *dialog = new QuickPickDialog(
            this, field, tr2("Go to file", "前往檔案"),
            [list](int step) { list->setCurrentRow(std::clamp(list->currentRow() + step, 0, list->count() - 1)); },
            [] {}, list);
        // Connected after the dialog exists, because it is both the target and the context: Return
        // in the field closes it as accepted.
        connect(field, &QLineEdit::returnPressed, dialog, [dialog] { dialog->done(true); });
        dialog->open();
        // Set after the connection, so it runs the filter like typed text and leaves the two paths
        // that contain theme.
        field->setText(QStringLiteral("theme"));
        // The focus goes to the field once the dialog is open, so typing carries on from the
        // sample query.
        field->setFocus();
        return;
    }
}

}  // namespace pelto::gallery
