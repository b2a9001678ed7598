#pragma once

#include <QString>

// The file-dialog filter for choosing a picture (a logo, a product's photo): only the formats this
// installation can read, so nobody chooses a picture that then shows as nothing.
QString pictureFileFilter();
