"""Makes the toolkit's test skins: a window with every kind of control, in
Chinese (Skin.xml) and English (Skin-en.xml), its pictures drawn with cairo,
and four broken variants for the failure tests. The start button is the
window's default control, the cancel button its cancel control; the close
button comes last in the tab order; the picture-only controls have names
for screen readers.

    make_test_skin.py OUT_DIR
writes test_skin.zip, test_skin_damaged.zip (its directory overwritten: no
zip any more), test_skin_crc.zip (the data of Skin-en.xml altered),
test_skin_badxml.zip (XML that is not well-formed), test_skin_huge.zip (sizes
no screen has) and test_skin_noimages.zip
(the skins without any picture).
"""
import os
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "skinart"))
from skinart import Picture, rgba, write_zip  # noqa: E402

ACCENT_TOP, ACCENT_BOTTOM = "#3A8DFF", "#2266E0"


def pictures():
    p = {}
    bg = Picture(480, 360)
    bg.cr.rectangle(0, 0, 480, 360)
    bg.fill(bg.vertical_gradient(0, 360, [(0, rgba("#FFFFFF")), (1, rgba("#EEF3FA"))]))
    bg.cr.rectangle(0, 0, 480, 40)
    bg.fill(bg.horizontal_gradient(0, 480, [(0, rgba("#2F7BF5")), (1, rgba("#4AA3FF"))]))
    p["bg.png"] = bg.png_bytes()
    p["close_btn.png"] = Picture(24, 24).cross(rgba("#FFFFFF"), 9, 1.6).png_bytes()
    p["close_btn_hot.png"] = Picture(24, 24).cross(rgba("#FFFFFF"), 9, 1.6, circle=rgba("#FFFFFF", 0.25)).png_bytes()
    p["btn_primary.png"] = Picture(200, 44).button(ACCENT_TOP, ACCENT_BOTTOM, 22).png_bytes()
    p["btn_primary_hot.png"] = Picture(200, 44).button("#5AA2FF", "#3579F0", 22).png_bytes()
    p["btn_primary_pushed.png"] = Picture(200, 44).button("#1F5FD0", "#1A52B8", 22).png_bytes()
    p["btn_primary_disabled.png"] = Picture(200, 44).button("#C9D3E0", "#B8C3D2", 22).png_bytes()
    p["btn_secondary.png"] = Picture(100, 30).button("#FFFFFF", "#F2F5F9", 15, border="#C5CFDB").png_bytes()
    p["unchecked.png"] = Picture(16, 16).checkbox(False, ACCENT_BOTTOM, "#9AA8B8").png_bytes()
    p["check.png"] = Picture(16, 16).checkbox(True, ACCENT_BOTTOM, "#9AA8B8").png_bytes()
    field = Picture(360, 32)
    field.rounded_rect(0.5, 0.5, 359, 31, 4)
    field.fill(rgba("#FFFFFF"))
    field.rounded_rect(0.5, 0.5, 359, 31, 4)
    field.stroke(rgba("#C5CFDB"), 1)
    p["bg_input.png"] = field.png_bytes()
    more = Picture(24, 24)
    for x in (6, 12, 18):
        more.cr.arc(x, 12, 2, 0, 6.2832)
        more.fill(rgba("#5B6B7F"))
    p["more.png"] = more.png_bytes()
    p["progress_bg.png"] = Picture(340, 10).pill(["#DDE5EF", "#DDE5EF"]).png_bytes()
    p["progress bar_normal.png"] = Picture(340, 10).pill(["#36C2FF", ACCENT_BOTTOM]).png_bytes()
    p["scor_normal.png"] = Picture(10, 40).pill(["#C3CCD8", "#C3CCD8"]).png_bytes()
    p["scor_hot.png"] = Picture(10, 40).pill(["#8E9BAD", "#8E9BAD"]).png_bytes()
    logo = Picture(56, 56)
    logo.cr.arc(28, 28, 27, 0, 6.2832)
    logo.fill(logo.vertical_gradient(0, 56, [(0, rgba("#4AA3FF")), (1, rgba("#2266E0"))]))
    logo.cr.move_to(17, 36)
    logo.cr.curve_to(22, 18, 34, 14, 41, 19)
    logo.cr.curve_to(34, 22, 30, 30, 29, 40)
    logo.cr.close_path()
    logo.fill(rgba("#FFFFFF"))
    p["logo.png"] = logo.png_bytes()
    return p


TEXTS = {
    "zh": dict(title="皮肤演示程序", heading="欢迎使用在线课堂", sub="轻松上课，随时随地",
               primary="开始", hint="请选择文件夹", agree="我已阅读并同意", secondary="取消",
               close="关闭", browse="浏览", folder="文件夹", progress="进度", licence_name="使用许可",
               licence="使用许可\n\n" + "本程序仅用于演示窗口控件的绘制与交互。" * 12),
    "en": dict(title="Skin demo", heading="Welcome to live classes", sub="Learn anywhere, any time",
               primary="Start", hint="Please choose a folder", agree="I have read and agree", secondary="Cancel",
               close="Close", browse="Browse", folder="Folder", progress="Progress", licence_name="Licence",
               licence="Licence\n\n" + "This program only shows how the window's controls are drawn and used. " * 10),
}

SKIN = """<?xml version="1.0" encoding="utf-8"?>
<Window size="480,360" caption="0,0,0,51" mininfo="480,360">
  <Font id="0" name="微软雅黑" size="13"/>
  <Font id="1" name="微软雅黑" size="15"/>
  <Font id="2" name="微软雅黑" size="16" underline="true"/>
  <Font id="3" name="微软雅黑" size="16" bold="true"/>
  <Font id="5" name="微软雅黑" size="{heading_size}"/>
  <Default class="VScrollBar" width="10" showbuttons="false" thumbimage="scor_normal.png" thumbhotimage="scor_hot.png"/>
  <Container name="Root">
    <Control name="Background" bkimage="bg.png"/>
    <VerticalLayout name="Content">
      <HorizontalLayout name="CaptionRow" height="40">
        <Label name="LabelTitle" float="10,10" width="300" height="20" font="0" textcolor="#CCFFFFFF" text="{title}"/>
        <Button name="BtnClose" float="452,3" width="24" height="24" normalimage="close_btn.png" hotimage="close_btn_hot.png"
                taborder="1" accname="{close}"/>
      </HorizontalLayout>
      <HorizontalLayout name="LogoRow" height="64">
        <Control name="Logo" float="40,6" width="56" height="56" bkimage="logo.png"/>
        <Label name="Heading" float="110,8" width="340" height="30" font="5" textcolor="#FF1F2D3D" text="{heading}"/>
        <Text name="Subheading" float="110,38" width="340" height="22" font="0" textcolor="#FF6B7A8C" text="{sub}"/>
      </HorizontalLayout>
      <HorizontalLayout name="ButtonRow" height="50" padding="0,10,0,0">
        <Button name="BtnPrimary" float="140,0" width="200" height="44" font="3" textcolor="#FFFFFFFF"
                normalimage="btn_primary.png" hotimage="btn_primary_hot.png" pushedimage="btn_primary_pushed.png"
                disabledimage="btn_primary_disabled.png" text="{primary}" default="true"/>
        <Control name="HiddenCover" float="140,0" width="200" height="44" visible="false" bkcolor="#80FF0000"/>
      </HorizontalLayout>
      <HorizontalLayout name="PathRow" height="32" padding="40,14,40,0">
        <Edit name="EditPath" width="360" bkimage="bg_input.png" font="0" textcolor="#FF1F2D3D" textpadding="8,0,8,0" hint="{hint}"
              accname="{folder}"/>
        <Button name="BtnBrowse" width="32" padding="8,4,0,4" normalimage="more.png" accname="{browse}"/>
      </HorizontalLayout>
      <HorizontalLayout name="ProgressRow" height="24" padding="40,14,40,0">
        <Progress name="ProgressDemo" width="340" height="10" padding="0,7,0,7" hor="true" min="0" max="100" value="40"
                  bkimage="progress_bg.png" foreimage="progress bar_normal.png" accname="{progress}"/>
        <Label name="LabelPercent" padding="10,0,0,0" font="0" textcolor="#FF2266E0" text="40%"/>
      </HorizontalLayout>
      <RichEdit name="Licence" height="60" padding="40,12,40,0" font="0" textcolor="#FF3D4B5C" bkcolor="#FFFFFFFF"
                textpadding="8,6,8,6" enabled="false" vscrollbar="true" text="{licence}" accname="{licence_name}"/>
      <HorizontalLayout name="BottomRow" height="30" padding="40,8,40,0">
        <Option name="OptAgree" width="200" font="0" textcolor="#FF3D4B5C" normalimage="unchecked.png"
                selectedimage="check.png" imagebox="0,7,16,23" textpadding="22,0,0,0" align="left" text="{agree}"/>
        <Control name="Spacer"/>
        <Label name="MissingPicture" width="30" bkimage="missing.png"/>
        <Button name="BtnSecondary" width="100" font="0" textcolor="#FF3D4B5C" normalimage="btn_secondary.png" text="{secondary}"
                cancel="true"/>
      </HorizontalLayout>
    </VerticalLayout>
  </Container>
</Window>
"""


def skin(lang):
    t = dict(TEXTS[lang])
    t["heading_size"] = 22 if lang == "zh" else 20
    return SKIN.format(**t).encode("utf-8")


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    files = pictures()
    files["Skin.xml"] = skin("zh")
    files["Skin-en.xml"] = skin("en")
    good = os.path.join(out_dir, "test_skin.zip")
    write_zip(good, files)

    data = bytearray(open(good, "rb").read())
    damaged = bytearray(data)
    damaged[-64:] = b"\xA5" * 64
    open(os.path.join(out_dir, "test_skin_damaged.zip"), "wb").write(bytes(damaged))

    with zipfile.ZipFile(good) as z:
        info = z.getinfo("Skin-en.xml")
    name_len = int.from_bytes(data[info.header_offset + 26:info.header_offset + 28], "little")
    extra_len = int.from_bytes(data[info.header_offset + 28:info.header_offset + 30], "little")
    start = info.header_offset + 30 + name_len + extra_len
    altered = bytearray(data)
    for i in range(start + info.compress_size // 2, start + info.compress_size // 2 + 8):
        altered[i] ^= 0x5A
    open(os.path.join(out_dir, "test_skin_crc.zip"), "wb").write(bytes(altered))

    broken = dict(files)
    broken["Skin.xml"] = broken["Skin-en.xml"] = b'<?xml version="1.0"?><Window size="480,360"><Container name="Root">'
    write_zip(os.path.join(out_dir, "test_skin_badxml.zip"), broken)

    huge = dict(files)
    huge["Skin.xml"] = huge["Skin-en.xml"] = (
        b'<?xml version="1.0"?><Window size="480,360"><VerticalLayout name="Root">'
        b'<Control name="Huge" width="8000000" height="99999999999" bkimage="bg.png"/>'
        b'<Control name="Negative" float="-99999999,0" width="40" height="40" bkimage="bg.png"/>'
        b'</VerticalLayout></Window>')
    write_zip(os.path.join(out_dir, "test_skin_huge.zip"), huge)

    bare = {"Skin.xml": files["Skin.xml"], "Skin-en.xml": files["Skin-en.xml"]}
    write_zip(os.path.join(out_dir, "test_skin_noimages.zip"), bare)


if __name__ == "__main__":
    main(sys.argv[1])
