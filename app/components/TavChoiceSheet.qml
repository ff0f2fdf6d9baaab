import QtQuick
import QtQuick.Controls
import Tavrin

// The view of a choosing Question: a bottom sheet with the request's "title" and one row per entry of
// "options" (texts), thin lines between rows; a tap answers the row's position. Closing in any other way,
// or the sheet going away, answers no. "fraction" sets the sheet's height (0.6 when absent).
TavBottomSheet {
    id: chooser
    property Question question: null
    readonly property var request: question ? question.request : ({})
    sizing: "fixed"
    fraction: request.fraction !== undefined ? Number(request.fraction) : 0.6

    Connections {
        target: chooser.question
        function onAsked() { chooser.open() }
    }
    onClosed: if (question) question.dismiss()
    Component.onDestruction: if (question) question.dismiss()

    PlainLabel {
        id: heading
        x: 16
        width: parent.width - 32
        text: chooser.request.title !== undefined ? String(chooser.request.title) : ""
        font.pixelSize: 17
        font.weight: Font.DemiBold
        elide: Text.ElideRight
    }
    ListView {
        objectName: "choiceList"
        anchors.top: heading.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: chooser.request.options !== undefined ? chooser.request.options : []
        delegate: ItemDelegate {
            required property var modelData
            required property int index
            width: ListView.view.width
            text: String(modelData)
            contentItem: PlainLabel { text: String(parent.modelData); elide: Text.ElideRight }
            onClicked: { if (chooser.question) chooser.question.answer(index); chooser.close() }
            TavDivider { anchors.bottom: parent.bottom; width: parent.width }
        }
    }
}
