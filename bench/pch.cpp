// The unit that builds the precompiled header every benchmark reuses.
