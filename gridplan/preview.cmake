# The layout preview (--preview): its sources and libraries.
