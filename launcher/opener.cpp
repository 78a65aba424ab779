// The launcher window (being written).
