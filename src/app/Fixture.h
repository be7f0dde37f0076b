#pragma once

#include <QImage>

namespace vesk::Fixture {

// The test canvas of "--smoke-fixture": a 1200 × 760 brand card with four lines of text.
QImage make();

} // namespace vesk::Fixture
