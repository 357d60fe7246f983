#pragma once
// The three cropping-example pictures of the examples window: drawn diagrams of a head inside the
// frame with the dimension notes, 411 x 575 pixels each.

#include <QImage>

namespace CroppingExamples {

constexpr int width = 411;
constexpr int height = 575;

enum Example { OrdinaryPhoto = 1, IdentityCard = 2, PassportPermit = 3 };

// An empty image for any other number.
QImage picture(int example);

} // namespace CroppingExamples
