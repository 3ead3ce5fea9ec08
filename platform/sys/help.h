#pragma once

#include <QString>
#include <QUrl>

class QTextBrowser;

namespace sys {

// Help is shipped as HTML beside the help file the program names: for
// "Help/RokHelp.chm" the pages are "Help/RokHelp/index.html" (a folder of
// pages) or "Help/RokHelp.html" (one page). A help context n is the anchor
// "n" of the main page (<a id="n"> or <a name="n">). A help file name may end
// in ">Window", naming the help window to use (one window per name).

// The page for a context (0: the main page) or a topic ("Tip.htm": a page of
// the folder, or beside the single page); an empty URL when there is none.
QUrl helpUrl(const QString &helpFile, int context = 0);
QUrl helpTopicUrl(const QString &helpFile, const QString &topic);

// Shows the page in its help window; false when the help file has no pages.
bool ShowHelpContext(const QString &helpFile, int context);
bool ShowHelpTopic(const QString &helpFile, const QString &topic);
// Closes every help window.
void CloseAllHelp();

// The browser of a help window, nullptr when that window is not open.
QTextBrowser *helpBrowser(const QString &windowName = {});

} // namespace sys
