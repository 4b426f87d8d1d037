// pelto_gallery [--theme system|light|dark|hc-light|hc-dark] [--lang en|zh] [--size WxH]
//               [--overlay
//               viewer|viewer-zoomed|viewer-failed|viewer-single|dialog|toast|quickpick|menu|context-menu|tooltip]
//               [--shot FILE.png] [--reduce-motion] [--mark FILE.png] [--save-icon FILE.png] [--tab N]
//               [--home none|PANEL] [--panels 4|8] [--probe]
// With --shot the window is grabbed to FILE.png once everything has settled, and the gallery quits.
#include "gallery_window.h"
#include "home_preview.h"
#include "new_chat_page.h"
#include "reply_page.h"
#include "terminal_page.h"

#include "l10n/app_localizations.h"
#include "shared/theme/app_mark.h"
#include "shared/theme/app_theme.h"
#include "shared/theme/system_appearance.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

// Reads the command line, then shows or draws exactly one thing and ends with an exit code. The
// modes are tried in a fixed order: the icon picture, the mark picture, a page of its own, the
// home workspace and last the gallery window; the first that matches returns, so options meant for
// a later one have no effect. The two pictures need no event loop, while the terminal, reply, home
// and gallery modes queue their overlay, key and screenshot steps as timers before entering it.
// Theme choice, language and reduced motion are settled before any window is built.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pelto-gallery"));
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption theme(QStringLiteral("theme"), QStringLiteral("system, light, dark, hc-light or hc-dark"),
                             QStringLiteral("theme"), QStringLiteral("light"));
    QCommandLineOption lang(QStringLiteral("lang"), QStringLiteral("en or zh"), QStringLiteral("lang"),
                            QStringLiteral("en"));
    QCommandLineOption size(QStringLiteral("size"), QStringLiteral("window size WxH"), QStringLiteral("size"),
                            QStringLiteral("1440x960"));
    QCommandLineOption overlay(QStringLiteral("overlay"), QStringLiteral("an overlay to open"), QStringLiteral("name"));
    QCommandLineOption shot(QStringLiteral("shot"), QStringLiteral("save a screenshot and quit"),
                            QStringLiteral("file"));
    QCommandLineOption mark(QStringLiteral("mark"), QStringLiteral("draw the app mark at 400 px to FILE and quit"),
                            QStringLiteral("file"));
    // Not "icon": Qt takes -icon (and --icon) as its own option and never hands it on.
    QCommandLineOption icon(
        QStringLiteral("save-icon"),
        QStringLiteral("save the window icon's largest picture to FILE and quit (the runner's copy)"),
        QStringLiteral("file"));
    QCommandLineOption reduce(QStringLiteral("reduce-motion"), QStringLiteral("behave as under reduce motion"));
    QCommandLineOption tab(QStringLiteral("tab"), QStringLiteral("press Tab N times, to show the keyboard focus"),
                           QStringLiteral("N"));
    QCommandLineOption page(
        QStringLiteral("page"),
        QStringLiteral(
            "show a page of its own instead: reply[:scrolled], terminal or new-chat:setup|key|starts|menu|ring"),
        QStringLiteral("name"));
    QCommandLineOption home(
        QStringLiteral("home"),
        QStringLiteral("show the home workspace with a sample chat and this inspector panel (or none)"),
        QStringLiteral("panel"));
    QCommandLineOption panels(QStringLiteral("panels"), QStringLiteral("how many panels the inspector offers: 4 or 8"),
                              QStringLiteral("count"), QStringLiteral("4"));
    QCommandLineOption probe(QStringLiteral("probe"),
                             QStringLiteral("with --home: print the shortcuts that reach the page"));
    // An option has to be in this list to be recognised: process() below rejects names it was not
    // given.
    parser.addOptions({theme, lang, size, overlay, shot, reduce, mark, icon, tab, page, home, panels, probe});
    // Prints a message and ends the program itself on --help or an unknown option, so the code
    // below runs only with options that parsed.
    parser.process(app);
    if (parser.isSet(icon))
        return pelto::AppMark::windowIcon().pixmap(256).save(parser.value(icon)) ? 0 : 1;
    if (parser.isSet(mark)) {
        // The canvas is 440 px for a 400 px mark, which leaves (440 - 400) / 2 = 20 px on each
        // side, the offset used in drawImage below.
        QImage image(440, 440, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(0xFB, 0xFA, 0xF8));
        // The mark gets a transparent layer of its own, so whatever blending paintMark uses cannot
        // touch the background colour. The fill is needed because a new QImage starts with
        // undefined pixels.
        QImage layer(400, 400, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        QPainter p(&layer);
        pelto::AppMark::paintMark(p, QRectF(0, 0, 400, 400), pelto::AppTheme::light().accentRed());
        // Ends painting on the layer before it is read as a source for the second painter.
        p.end();
        QPainter q(&image);
        q.drawImage(20, 20, layer);
        q.end();
        return image.save(parser.value(mark)) ? 0 : 1;
    }

    using pelto::gallery::ThemeChoice;
    const QString t = parser.value(theme);
    // Any name not listed falls through to light, and so does "system", whose real answer can only
    // come later through the appearance signal.
    const ThemeChoice choice = t == QLatin1String("dark")       ? ThemeChoice::dark
                               : t == QLatin1String("hc-light") ? ThemeChoice::highContrastLight
                               : t == QLatin1String("hc-dark")  ? ThemeChoice::highContrastDark
                                                                : ThemeChoice::light;
    if (parser.value(lang) == QLatin1String("zh"))
        pelto::AppLocalizations::setLanguage(pelto::AppLocalizations::Language::chinese);
    if (parser.isSet(reduce))
        pelto::AppTheme::setMotionFlags(false, true);

    // "system" asks the desktop portal; without one the answer stays light.
    pelto::SystemAppearance appearance;
    // Only whether this is set matters: it makes the gallery window further down follow the
    // desktop. The separate pages and the home workspace return before that and keep the light
    // choice.
    std::optional<ThemeChoice> followed;
    if (t == QLatin1String("system")) {
        appearance.start();
        followed = ThemeChoice::light;
    }
    // The state to show is everything after the first colon: "new-chat:setup" passes "setup", and
    // a bare "new-chat" passes an empty string. The size is handed on as parsed, with a missing or
    // non-numeric part as 0.
    if (parser.value(page).startsWith(QLatin1String("new-chat")))
        return pelto::gallery::runNewChatPage(
            parser.value(page).section(u':', 1), choice == ThemeChoice::dark,
            [&] {
                const QStringList wh = parser.value(size).split(u'x');
                return QSize(wh.value(0).toInt(), wh.value(1).toInt());
            }(),
            parser.value(shot));
    if (parser.value(page) == QLatin1String("terminal")) {
        // Only dark is told apart here, so both high-contrast choices show the light theme. It is
        // installed before the page is built.
        pelto::AppTheme::install(choice == ThemeChoice::dark ? pelto::AppTheme::dark() : pelto::AppTheme::light());
        QWidget *terminalPage = pelto::gallery::makeTerminalPage();
        const QStringList wh = parser.value(size).split(QLatin1Char('x'));
        // The fallbacks replace only a part that is missing, not a number or not positive: "x500"
        // gives 900 by 500. Without --size the option's own default applies, so the page opens at
        // 1440 by 960.
        terminalPage->resize(wh.value(0).toInt() > 0 ? wh.value(0).toInt() : 900,
                             wh.value(1).toInt() > 0 ? wh.value(1).toInt() : 420);
        terminalPage->show();
        if (parser.isSet(shot)) {
            const QString file = parser.value(shot);
            // The shell's listing arrives from the pseudo-terminal; the background command starts once
            // the login shell has told the search path, which takes seconds on some machines.
            QTimer::singleShot(14000, terminalPage, [terminalPage, file] {
                terminalPage->grab().save(file);
                QApplication::quit();
            });
        }
        return app.exec();
    }
    // Compares the part before the colon, so "reply" with any suffix lands here, but only the
    // exact "reply:scrolled" asks for the scrolled state.
    if (parser.value(page).section(u':', 0, 0) == QLatin1String("reply")) {
        pelto::AppTheme::install(choice == ThemeChoice::dark ? pelto::AppTheme::dark() : pelto::AppTheme::light());
        QWidget *replyPage = pelto::gallery::makeReplyPage(parser.value(lang) == QLatin1String("zh"),
                                                           parser.value(page) == QLatin1String("reply:scrolled"));
        const QStringList wh = parser.value(size).split(QLatin1Char('x'));
        replyPage->resize(wh.value(0).toInt() > 0 ? wh.value(0).toInt() : 900,
                          wh.value(1).toInt() > 0 ? wh.value(1).toInt() : 1400);
        replyPage->show();
        if (parser.isSet(shot)) {
            const QString file = parser.value(shot);
            // Formulas and highlighting arrive from their workers; MathJax takes a few seconds to load.
            QTimer::singleShot(9000, replyPage, [replyPage, file] {
                replyPage->grab().save(file);
                QApplication::quit();
            });
        }
        return app.exec();
    }
    if (parser.isSet(home)) {
        pelto::AppTheme::install(choice == ThemeChoice::dark ? pelto::AppTheme::dark() : pelto::AppTheme::light());
        // Owned by this block, so the widget is destroyed after exec() returns and before the
        // application object, which has to outlive every widget. The timers below can hold it by
        // reference for the same reason.
        std::unique_ptr<QWidget> preview(
            pelto::gallery::makeHomePreview(parser.value(home), parser.value(panels).toInt(), parser.isSet(probe)));
        const QStringList homeSize = parser.value(size).split(QLatin1Char('x'));
        preview->resize(homeSize.value(0).toInt() > 0 ? homeSize.value(0).toInt() : 1200,
                        homeSize.value(1).toInt() > 0 ? homeSize.value(1).toInt() : 760);
        preview->show();
        if (parser.isSet(overlay)) {
            const QString name = parser.value(overlay);
            // Buttons are found by object name at any depth, and each visible match is clicked.
            // The delay lets the event loop show and lay out the window first, since a hidden
            // button would be skipped.
            QTimer::singleShot(300, preview.get(), [&preview, name] {
                // "drawer" opens the sidebar's drawer of a narrow window; "more" the inspector's menu.
                for (QAbstractButton *button : preview->findChildren<QAbstractButton *>(name))
                    if (button->isVisible())
                        button->click();
            });
        }
        if (parser.isSet(shot)) {
            const QString file = parser.value(shot);
            // Counted from about the same moment as the overlay's 300 ms, so an opened overlay has
            // roughly 1.2 s to settle before the grab.
            QTimer::singleShot(1500, preview.get(), [&preview, file] {
                preview->grab().save(file);
                QApplication::quit();
            });
        }
        return app.exec();
    }
    // Reached when neither --home nor a known --page was given; an unknown page name also ends up
    // here.
    pelto::gallery::GalleryWindow window(choice);
    if (followed) {
        // The window is the connection's context and is declared after the appearance object, so
        // it is destroyed first and takes the connection with it.
        QObject::connect(
            &appearance, &pelto::SystemAppearance::changed, &window, [&window](const pelto::Appearance &a) {
                const pelto::ThemeData &theme = pelto::SystemAppearance::themeFor(pelto::ThemeMode::system, a);
                // The theme is recognised by its address, not its contents. This relies on
                // themeFor returning a reference to one of the shared themes; a copy held by value
                // would match none of them and always give light.
                const ThemeChoice next =
                    &theme == &pelto::AppTheme::dark()                ? ThemeChoice::dark
                    : &theme == &pelto::AppTheme::highContrastLight() ? ThemeChoice::highContrastLight
                    : &theme == &pelto::AppTheme::highContrastDark()  ? ThemeChoice::highContrastDark
                                                                      : ThemeChoice::light;
                window.showTheme(next);
            });
    }
    const QStringList wh = parser.value(size).split(QLatin1Char('x'));
    window.resize(wh.value(0).toInt() > 0 ? wh.value(0).toInt() : 1440,
                  wh.value(1).toInt() > 0 ? wh.value(1).toInt() : 960);
    window.show();
    if (parser.isSet(overlay)) {
        const QString name = parser.value(overlay);
        QTimer::singleShot(300, &window, [&window, name] { window.openOverlay(name); });
    }
    if (parser.isSet(tab)) {
        // Bounds the loop below: 500 becomes 200, while a negative number or text that is no
        // number becomes 0 and presses nothing.
        const int presses = std::clamp(parser.value(tab).toInt(), 0, 200);
        // This is only a request that the window system answers later, hence the polling timer.
        window.activateWindow();
        // The keys go in once the window is active, as a user's would; focus that moves in an
        // inactive window arrives later as the window's own and shows no ring.
        auto *waiting = new QTimer(&window);
        int tries = 0;
        // The count lives in the lambda's own copy, which mutable lets it change between ticks.
        // Ticks 1 to 49 return while the window is inactive and the 50th goes ahead regardless, so
        // at 100 ms each the wait is limited to about 5 s.
        QObject::connect(waiting, &QTimer::timeout, &window, [&window, waiting, presses, tries]() mutable {
            if (!window.isActiveWindow() && ++tries < 50)
                return;
            // The timer repeats, so without this the whole series of keys would be sent again on
            // each tick.
            waiting->stop();
            for (int i = 0; i < presses; ++i) {
                // Looked up anew for each press because the previous Tab may have moved the focus.
                // The window itself takes the key while nothing has focus.
                QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                // Delivered synchronously, so the focus has already moved when the next round asks
                // for it; posted events would all go to the same widget.
                QApplication::sendEvent(target, &press);
            }
        });
        waiting->start(100);
    }
    if (parser.isSet(shot)) {
        const QString file = parser.value(shot);
        // Late enough for an overlay opened at 300 ms to have about 1.9 s to settle.
        QTimer::singleShot(2200, &window, [&window, file] {
            window.grab().save(file);
            QApplication::quit();
        });
    }
    return app.exec();
}
