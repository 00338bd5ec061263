#pragma once
// A layer table for the layer check's own test: one fault of each kind below.
//
//   1. base: Low
//   2. engine: High
//
//   platform < flow < battle, deploy < app
