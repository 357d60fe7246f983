#pragma once
// The folder inside TmpPho where one running tool keeps its working copies (the imported
// pictures' copies and Ctmp). Several tools may run from one program folder, so each holds a
// folder of its own, locked for as long as it runs; a folder whose lock nobody holds was left by
// a tool that ended without emptying it.

#include <string>

class WorkingFolder {
public:
    // parent is the TmpPho folder, which is never created here.
    explicit WorkingFolder(std::string parent);
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    // Removes the folders of tools that have ended; a folder whose lock is held stays.
    void removeAbandoned() const;
    // True when a folder of this tool's own is held, taking one (anew, when the one held has gone)
    // if need be; False when none can be made, as when TmpPho is missing, or after release().
    bool hold();
    // The path of a working file in the folder held; empty when no folder can be held.
    std::string file(const std::string& name);
    // The folder held; empty when none.
    const std::string& path() const { return m_path; }
    // Removes the folder with everything in it and gives up its lock, for good: the tool is
    // closing, and work still finishing must not make a folder nobody would remove.
    void release();

private:
    bool holdsLiveFolder() const;
    bool take();
    void forget();

    std::string m_parent;
    std::string m_path;
    int m_lock = -1;
    bool m_released = false;
};
