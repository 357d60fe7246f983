#pragma once
// The desktop's clipboard seen through the platform's clipboard calls: text, local file lists and
// pictures the desktop holds are there when the library opens the clipboard, and what the library
// puts there reaches the desktop when it closes it.

class QObject;

namespace forms {

class ClipboardMirror {
public:
    // Connects the platform's clipboard to the application's QClipboard until destroyed.
    ClipboardMirror();
    ~ClipboardMirror();
    ClipboardMirror(const ClipboardMirror&) = delete;
    ClipboardMirror& operator=(const ClipboardMirror&) = delete;

private:
    void pullFromDesktop();
    void pushToDesktop();

    QObject* m_watcher;
    bool m_desktopChanged = true;
    bool m_pushing = false;
};

} // namespace forms
