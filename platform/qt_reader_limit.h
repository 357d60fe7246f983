#pragma once
// Qt's image readers allocate the pictures they decode out of the image allocator's sight; their
// allocation limit keeps such a picture within what the running load may still take under the
// pixel-memory cap. Internal to platform/.

namespace winstub {

// Sets Qt's reader allocation limit (one for the whole process) to the running load's room under
// the cap; called right before each read, once what the load already holds is counted.
void limitQtReadersToLoad();

} // namespace winstub
