// The image's PNG properties live in its own PNG writer, made by the first property set.

#include "imaging/c32bppDIB.h"

#include "imaging/output/DateValue.h"
#include "imaging/output/cPNGwriter.h"

#include <new>

bool c32bppDIB::PngPropertySet(int32_t PropertyID, const std::any& PropertyValue, const std::string& Caption_Misc)
{
    if (PropertyID == pngClearAll) {
        m_PngProperties.reset();
        return true;
    }
    if (!PropertyValue.has_value()) {
        if (!m_PngProperties)
            return false;
        return m_PngProperties->RemoveProperty(PropertyID, Caption_Misc);
    }
    try {
        // Made before the property is checked: even a refused set leaves a store, and from then on
        // PNG saves try the image's own writer first.
        if (!m_PngProperties)
            m_PngProperties = std::make_shared<cPNGwriter>();
    } catch (const std::bad_alloc&) {
        return false;
    }
    return m_PngProperties->SetProperty(PropertyID, PropertyValue, Caption_Misc);
}

std::any c32bppDIB::PngPropertyGet(int32_t PropertyID, const std::string& Caption_Misc)
{
    if (m_PngProperties) {
        try {
            return m_PngProperties->GetProperty(PropertyID, Caption_Misc);
        } catch (const std::bad_alloc&) {
            return std::any();
        }
    }
    switch (PropertyID) {
    case pngBackgroundColor: return int16_t(-1);
    case pngTimeStamp: return DateValue();
    default: return std::string();
    }
}
