// An empty source for the libraries that link one stand-in library on its own to prove it closed.
