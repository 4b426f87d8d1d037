#pragma once
// The similarity measure of the file tools: the Dice coefficient over the pairs of neighbouring
// characters of two texts. It names the likely file behind a mistyped path and the likely lines
// behind text that was not found.

#include <QStringView>
#include <QtGlobal>
#include <vector>

namespace pelto::tools {

// For each two neighbouring UTF-16 code units, first * 65536 + second; sorted ascending. Empty for
// a text of fewer than two units.
std::vector<quint32> characterPairs(QStringView text);

// Twice the number of pairs the two sorted lists share (counted with repetition) over the length of
// both; 0 when either is empty.
double dice(const std::vector<quint32> &a, const std::vector<quint32> &b);

}  // namespace pelto::tools
