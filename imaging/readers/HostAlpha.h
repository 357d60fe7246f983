#pragma once
// How a reader finishes its host: the system-wide alpha classifier over all of the host's rows,
// fixing the pixels the way its outcome says (straight alpha premultiplied, no alpha made 255).

#include "imaging/ByteView.h"
#include "imaging/c32bppDIB.h"
#include "imaging/modParsers.h"

#include <cstddef>
#include <cstdint>

struct HostAlpha {
    bool hasAlpha = false;
    int32_t kind = 0;   // as the classifier leaves it: 1 none, 6 straight, 7 premultiplied

    static HostAlpha classify(c32bppDIB& host) { return validate(host, 0); }
    // Alpha 255 everywhere without classifying: the source had no alpha channel to speak of.
    static void makeOpaque(c32bppDIB& host) { validate(host, -1); }

private:
    static HostAlpha validate(c32bppDIB& host, int32_t kind)
    {
        ByteView view;
        modParsers::OverlayByteArray(view, host.BitsPointer(), size_t(host.scanWidth()), size_t(host.Height()));
        HostAlpha result;
        result.kind = kind;
        modParsers::ValidateAlphaChannel(view, true, result.hasAlpha, result.kind);
        return result;
    }
};
