import QtQuick
Window { title: "Parlo" }
