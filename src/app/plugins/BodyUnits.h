#pragma once
// The pairing of a profile's metric and imperial measures: a height in centimetres and in
// inches, a weight in kilograms and in pounds, each derived from the other side and rounded
// to the nearest whole number, halves up. Results are not clamped to any control's range,
// so 400 lb gives 181 kg although the kilogram control stops at 180.
//
// A result beyond an int's range stays at its limit. Stateless; callable from anywhere.

namespace pacelink::plugins {

// The nearest whole number of a measure, halves up.
int nearestWhole(double value);

int inchesFromCm(double cm);
int cmFromInches(double inches);
int poundsFromKg(double kg);
int kgFromPounds(double pounds);

}  // namespace pacelink::plugins
