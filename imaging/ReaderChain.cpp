#include "imaging/ReaderChain.h"

namespace {

// Loading runs on the user-interface thread only, so one pointer is enough.
const ReaderChain* replacedChain = nullptr;

} // namespace

ReaderChain::Scoped::Scoped(const ReaderChain& chain) : m_previous(replacedChain)
{
    replacedChain = &chain;
}

ReaderChain::Scoped::~Scoped()
{
    replacedChain = m_previous;
}

const ReaderChain* ReaderChain::replacement()
{
    return replacedChain;
}
