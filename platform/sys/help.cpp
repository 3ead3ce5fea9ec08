/*
 * Finds the HTML pages that belong to a help file name and shows them in text browser windows, one
 * per window name. helpUrl and helpTopicUrl work out a page's URL, empty when there is no such
 * page, and show turns that URL into a visible window or into false. The windows are kept in one
 * shared table, which openWindow fills, helpBrowser reads and CloseAllHelp empties. As all of them
 * handle widgets, the calls that touch windows belong on the GUI thread.
 */
#include "platform/sys/help.h"

#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

namespace sys {

namespace {

// The table does not own the windows: a QPointer turns null when its widget is deleted, so an
// entry can outlast its window and has to be tested before use.
QHash<QString, QPointer<QWidget>> &windows() {
    static QHash<QString, QPointer<QWidget>> open;
    return open;
}

struct HelpFile {
    QString path;
    QString window;
};

HelpFile split(const QString &helpFile) {
    const qsizetype gt = helpFile.indexOf(u'>');
    // The first ">" divides the name: "a.chm>main" gives the path "a.chm" and the window "main".
    // Without one the window name is empty, which is a table key like any other.
    if (gt < 0)
        return {helpFile, QString()};
    return {helpFile.left(gt), helpFile.mid(gt + 1)};
}

// The folder of pages, or the single page, of a help file.
struct Pages {
    QString folder;   // set for a folder of pages
    QString mainPage; // the page contexts point into
};

Pages pagesOf(const QString &path) {
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    if ((suffix == u"html" || suffix == u"htm") && info.isFile())
        return {QString(), info.absoluteFilePath()};
    // The help file itself need not exist, as only its folder and base name count.
    // "Help/Rok.v2.chm" leads to "Help/Rok.v2/index.html", then "Help/Rok.v2.html", then
    // "Help/Rok.v2.htm"; the first that is a file wins.
    const QString base = info.absolutePath() + u'/' + info.completeBaseName();
    if (QFileInfo(base + QStringLiteral("/index.html")).isFile())
        return {base, base + QStringLiteral("/index.html")};
    for (const char *ext : {".html", ".htm"})
        if (QFileInfo(base + QLatin1String(ext)).isFile())
            return {QString(), base + QLatin1String(ext)};
    return {};
}

QTextBrowser *openWindow(const QString &name) {
    QPointer<QWidget> &window = windows()[name];
    // Null for a name not used before and for a window deleted since, so both get a new window
    // here; otherwise the existing one is reused with its browser.
    if (!window) {
        window = new QWidget(nullptr, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setObjectName(name.isEmpty() ? QStringLiteral("helpWindow")
                                             : QStringLiteral("helpWindow_") + name);
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *browser = new QTextBrowser(window);
        browser->setObjectName(QStringLiteral("helpBrowser"));
        browser->setOpenExternalLinks(true);
        layout->addWidget(browser);
        window->resize(640, 480);
    }
    return window->findChild<QTextBrowser *>(QStringLiteral("helpBrowser"));
}

bool show(const QString &helpFile, const QUrl &url) {
    // Tested before openWindow, so that a missing page does not leave an empty window on the
    // screen.
    if (url.isEmpty())
        return false;
    const HelpFile h = split(helpFile);
    QTextBrowser *browser = openWindow(h.window);
    browser->setSource(url);
    QWidget *window = browser->window();
    // The title can be read only after setSource has loaded the page; a page without one shows the
    // help file's base name.
    window->setWindowTitle(browser->documentTitle().isEmpty() ? QFileInfo(h.path).completeBaseName()
                                                              : browser->documentTitle());
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

} // namespace

QUrl helpUrl(const QString &helpFile, int context) {
    const Pages pages = pagesOf(split(helpFile).path);
    if (pages.mainPage.isEmpty())
        return {};
    QUrl url = QUrl::fromLocalFile(pages.mainPage);
    if (context != 0)
        url.setFragment(QString::number(context));
    return url;
}

QUrl helpTopicUrl(const QString &helpFile, const QString &topic) {
    const Pages pages = pagesOf(split(helpFile).path);
    if (pages.mainPage.isEmpty())
        return {};
    const QString folder =
        pages.folder.isEmpty() ? QFileInfo(pages.mainPage).absolutePath() : pages.folder;
    const QString page = folder + u'/' + topic;
    // A topic is a page name; one that climbs out of the help folder is refused.
    if (topic.isEmpty() || topic.contains(QStringLiteral("..")) || !QFileInfo(page).isFile())
        return {};
    return QUrl::fromLocalFile(page);
}

bool ShowHelpContext(const QString &helpFile, int context) {
    return show(helpFile, helpUrl(helpFile, context));
}

bool ShowHelpTopic(const QString &helpFile, const QString &topic) {
    return show(helpFile, helpTopicUrl(helpFile, topic));
}

void CloseAllHelp() {
    for (const QPointer<QWidget> &w : std::as_const(windows()))
        if (w)
            w->close();
    // Dropping the entries makes the next openWindow build new windows, even while the closed ones
    // still wait for their deferred deletion.
    windows().clear();
}

QTextBrowser *helpBrowser(const QString &windowName) {
    const QPointer<QWidget> w = windows().value(windowName);
    return w ? w->findChild<QTextBrowser *>(QStringLiteral("helpBrowser")) : nullptr;
}

} // namespace sys
