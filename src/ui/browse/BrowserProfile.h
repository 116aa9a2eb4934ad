#pragma once

class QWebEngineProfile;

namespace arvelo {

class TLocalPages;

// Registers the scheme of the local pages with the web engine. Called once,
// before the application object and every other web engine class.
void RegisterLocalPageScheme();

// The one profile of the built-in browsers: nothing kept on disk, and the
// local pages served from the roots of LocalPages().
QWebEngineProfile *BrowserProfile();
TLocalPages &LocalPages();

} // namespace arvelo
