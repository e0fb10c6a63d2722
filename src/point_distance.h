// SPDX-License-Identifier: MIT
#pragma once

// The Euclidean distance between the points (x1, y1) and (x2, y2), in single
// precision, with every intermediate rounding fixed so that the result is the
// same bits on every build.
float point_distance(float x1, float y1, float x2, float y2);
