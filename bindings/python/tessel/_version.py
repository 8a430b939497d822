"""The package's version: a libtessel of the same major version is what it loads."""
__version__ = "1.1.0"
