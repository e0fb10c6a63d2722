// SPDX-License-Identifier: MIT
#include "point_distance.h"

#include "platform/key_read.h"
#include "platform/standard_streams.h"

// Prompts for two points, prints their distance and exits with read_key's result. The prompts have
// no line end: the tied input flushes them. A coordinate no extraction stores stays 0.
int main()
{
    platform::OutputStream& out = platform::standard_output();
    platform::InputStream& in = platform::standard_input();

    float x1 = 0.0F;
    float y1 = 0.0F;
    float x2 = 0.0F;
    float y2 = 0.0F;

    out << "Fornisci coordinate primo punto: ";
    in >> x1 >> y1;
    out << "Fornisci coordinate secondo punto: ";
    in >> x2 >> y2;

    const float distance = point_distance(x1, y1, x2, y2);
    out << "La distanza tra i due punti risulta:  " << distance << platform::endl;

    return platform::read_key();
}
