// Fixture of the layering check: a file that asks for a Qt header.
#include <QWidget>
