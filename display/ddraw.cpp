// The display module (being written).
