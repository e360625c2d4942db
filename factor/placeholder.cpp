// FACTOR procedure library.
