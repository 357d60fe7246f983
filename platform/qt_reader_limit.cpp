#include "platform/qt_reader_limit.h"

#include "platform/environment.h"
#include "platform/image_memory.h"

#include <QImageReader>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace winstub {

QtReadersLimitedToLoad::QtReadersLimitedToLoad() : m_previous(QImageReader::allocationLimit())
{
    const uint64_t cap = Environment::current().pixelMemoryCap;
    const uint64_t held = PixelLoad::heldByCurrentLoad();
    const uint64_t megabytes = (held < cap ? cap - held : 0) >> 20;
    // Qt reads a limit of 0 as no limit at all.
    QImageReader::setAllocationLimit(int(std::clamp<uint64_t>(megabytes, 1, INT_MAX)));
}

QtReadersLimitedToLoad::~QtReadersLimitedToLoad()
{
    QImageReader::setAllocationLimit(m_previous);
}

} // namespace winstub
