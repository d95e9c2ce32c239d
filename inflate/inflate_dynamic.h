// The dynamic-Huffman block: its header of run-length coded code lengths, its two tables, and
// then its data.
#pragma once

// A dynamic-Huffman block, after its three header bits.
int InflateDynamic();
