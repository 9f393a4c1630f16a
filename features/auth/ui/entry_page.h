#pragma once

class AppRouter;
class CenteredColumn;
class PageScaffold;
class QPushButton;
class QString;
class QWidget;

// What the sign-in and sign-up pages share.
namespace entrypage {

// Their column: wide enough for a form, narrow enough to stay together on a large window.
constexpr int kColumnWidth = 440;

// The column of a form page, headed by the brand's logo.
CenteredColumn* formWithLogo();

// A button drawn as text (a link to another way or another page), named for tests.
QPushButton* textButton(const QString& text, const QString& objectName);

// `body` (the page's column) over the faint logo as the page's body; where the router has a page to go back
// to, the back button and Esc return to it.
void setBody(PageScaffold& page, QWidget* body, AppRouter& router);

} // namespace entrypage
