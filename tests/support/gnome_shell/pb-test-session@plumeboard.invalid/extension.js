// The tests' own session extension: the shell's unsafe mode (Eval and the
// Screenshot interface for any caller on the private session bus) and the
// desktop shown rather than the overview the shell starts in.
const Main = imports.ui.main;

class Extension {
    enable() {
        global.context.unsafe_mode = true;
        if (Main.layoutManager._startingUp)
            this._startup = Main.layoutManager.connect('startup-complete', () => Main.overview.hide());
        else
            Main.overview.hide();
    }

    disable() {
        if (this._startup) Main.layoutManager.disconnect(this._startup);
        this._startup = 0;
    }
}

function init() {
    return new Extension();
}
