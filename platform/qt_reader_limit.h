#pragma once
// Qt's image readers allocate the pictures they decode out of the image allocator's sight; their
// allocation limit keeps such a picture within what the running load may still take under the
// pixel-memory cap. Internal to platform/.

namespace winstub {

// While one lives, Qt's reader allocation limit (one for the whole process) is what the running
// load may still take under the cap (PixelLoad::roomLeft), as it stands when the guard is made: made right before a read, once what the
// load already holds is counted. The limit before the first guard comes back after the last.
//
// Loads on several threads share the one limit: it is then the largest room among them, so a
// picture that fits its own load is never refused for another's, and none goes past the cap.
class QtReadersLimitedToLoad {
public:
    QtReadersLimitedToLoad();
    ~QtReadersLimitedToLoad();
    QtReadersLimitedToLoad(const QtReadersLimitedToLoad&) = delete;
    QtReadersLimitedToLoad& operator=(const QtReadersLimitedToLoad&) = delete;

private:
    int m_megabytes;
};

} // namespace winstub
