#pragma once

#include "BrowserLinks/BrowserPage.h"

class BrowserSessions;

// Reads the open pages of one browser through the platform's browser sessions. Holds no state;
// may run on any thread and may take a while, so callers keep it off the main thread.
namespace BrowserPageReader {

// 0 when the pages may be read (the browser runs), -600 when it does not run.
int permission(LinkBrowser browser, const BrowserSessions& sessions);
BrowserPageResult read(LinkBrowser browser, const BrowserSessions& sessions);

} // namespace BrowserPageReader
