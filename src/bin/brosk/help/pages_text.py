"""The texts of the help pages: one entry per interface language, the same sections in every language."""
from pages_text_more import DE, ES, FR, IT, PL

SECTION_IDS = [
    "what", "install", "context-menu", "add", "archive", "extract", "encrypt", "decrypt",
    "results", "progress", "compatibility", "security", "admins", "faq", "licences", "about",
]

# Which section each window screenshot illustrates.
FIGURES = {
    "home": "install",
    "add-form": "add",
    "add-form-aes": "add",
    "new-password": "encrypt",
    "progress": "progress",
    "summary": "results",
    "wrong-password": "decrypt",
    "extracted": "extract",
}

EN = {
    "help": "Help",
    "subtitle": "ZIP archiver with Kalyna encryption for the Linux desktop",
    "contents": "Contents",
    "figures": {
        "home": "The Home screen: installation state, the two settings and the Install button.",
        "add-form": "The “Add to archive” form.",
        "add-form-aes": "The form with encryption on and the method “ZIP with password”.",
        "new-password": "Choosing a new password for a .klna container.",
        "progress": "The progress screen while packing.",
        "summary": "The result summary of a finished job.",
        "wrong-password": "A wrong password: the question is asked again.",
        "extracted": "An archive extracted beside itself.",
    },
    "sections": {
        "what": ("What BROSK is", """
<p>BROSK packs files and folders into ZIP archives, extracts the common archive formats and encrypts
archives with the Ukrainian block cipher Kalyna (DSTU 7624:2014). It works from the file manager's
context menu: select files, right-click, choose BROSK and the command you need. A small window shows the
progress and the result and closes when you are done.</p>
<p>BROSK does not browse archives, does not edit them in place and never overwrites an existing file:
every result gets a free name beside the original.</p>"""),
        "install": ("Installing, updating and uninstalling", """
<h3>Standard installation</h3>
<p>Start <code>brosk</code> without arguments (or <code>brosk setup</code>) and press <b>Install</b>. The
program copies itself and its file-manager extension into <code>~/.local/share/BROSK</code> and adds the
BROSK entry to the context menu of GNOME Files. No administrator rights are needed; the installation is
for your user only.</p>
<h3>Deploying to many computers</h3>
<p><code>brosk --install /S</code> installs without a window and reports only through its exit code (0
success, 1 failure). A copy installed as a system package is detected and left to the package
manager.</p>
<h3>Updating</h3>
<p>Run the new version and press <b>Reinstall</b> (or use <code>--install /S</code> again). Files in use
are moved aside and replaced; your settings stay.</p>
<h3>Uninstalling</h3>
<p>Press <b>Uninstall</b> on the Home screen and confirm, or run <code>brosk --uninstall /S</code>. The
context-menu entry and the installed files are removed; your archives stay where they are.</p>
<h3>Language and theme</h3>
<p>The Home screen's <b>Language</b> list switches all texts at once; <b>Theme</b> chooses light, dark or
the same as the system. Both choices are kept for the next start.</p>"""),
        "context-menu": ("The context menu", """
<p>After installation, right-click one or more files or folders in GNOME Files and open the BROSK
entry. It offers: <b>Add to archive…</b>, <b>Archive</b>, <b>Encrypt + archive</b> for any selection, and
<b>Extract</b> or <b>Decrypt + extract</b> for archives. The entry follows the interface language you
chose in BROSK.</p>
<p class="note">The entry appears in the file manager's classic context menu; there is no separate compact
menu on Linux.</p>"""),
        "add": ("Add to archive (with volumes)", """
<p><b>Add to archive…</b> opens a form before anything is written:</p>
<ul>
<li><b>Archive name</b>: proposed from the selection; the extension (.zip or .klna) is added for you.
Characters that file names cannot hold are reported under the field.</li>
<li><b>Volume size</b>: a single file, a preset (100 MB, 700 MB CD, 4 GB FAT32 flash drive, 4.7 GB DVD,
25 GB Blu-ray) or your own size in MB or GB (at least 1 MB). Volumes are named
<code>name.zip.001</code>, <code>name.zip.002</code> and so on.</li>
<li><b>Encrypt archive</b> with <b>Kalyna</b> (a .klna container) or <b>ZIP with password</b>
(AES-256), and the password typed twice.</li>
</ul>
<p><b>Create</b> (or Enter) starts as soon as the form is complete; <b>Cancel</b> or Escape closes
it.</p>"""),
        "archive": ("Archive", """
<p><b>Archive</b> packs the selection at once into a standard ZIP archive beside the first selected item,
named after it (a single file without its extension, a single folder by its name, several items after
their folder). Items with the same name get “ (2)”, “ (3)” inside the archive. The archive opens in
every ZIP program.</p>"""),
        "extract": ("Extract", """
<p><b>Extract</b> unpacks ZIP, 7z, RAR, TAR (also .tar.gz, .tar.bz2, .tar.xz, .tar.zst, .tar.lz4), single
compressed files (gz, bz2, xz, zst, lz4), CAB, LZH, ISO and ARJ archives, as well as numbered volume sets
(<code>.001</code>, <code>.002</code>, …; select any volume). An archive holding a single item puts it
beside the archive; an archive with several items gets a folder named after the archive.</p>
<p>An encrypted archive is first tried without a password; BROSK asks only when one is needed, and asks
again after a wrong one. <b>Skip</b> leaves that archive out and goes on with the next.</p>"""),
        "encrypt": ("Encrypt + archive (with the password)", """
<p><b>Encrypt + archive</b> asks for a new password twice, then packs the selection into a
<code>.klna</code> container: the whole ZIP stream, file names included, is encrypted with Kalyna-256 in
an authenticated mode, and the key is derived from the password with Argon2id (256 MiB of memory, 3
passes), which makes guessing slow.</p>
<p class="note">A forgotten password cannot be recovered: the archive cannot be opened without it.</p>"""),
        "decrypt": ("Decrypt + extract", """
<p><b>Decrypt + extract</b> asks for the password of a .klna container, checks it and extracts the
content beside the container. When you open several containers in one go, the password that opened the
last one is tried on the next before you are asked again. A wrong password is reported on the password
screen; type it again or skip the container.</p>"""),
        "results": ("Where results go", """
<p>Everything is written beside the first selected item, first under a temporary name
(<code>~brosk-…</code>) and moved to its final name only when it is complete. A name that is taken gets
“ (2)”, “ (3)” and so on: nothing is ever overwritten. After a failure or a cancel nothing is left
behind. The summary lists every result; <b>Show in folder</b> opens the file manager on the first
one.</p>"""),
        "progress": ("Progress and cancelling", """
<p>While a job runs, the window shows the phase, the current entry, a progress bar, the amount done, the
speed and the time left. <b>Cancel</b> (or Escape) stops the job at the next safe point and removes what
it had written; closing the window does the same.</p>"""),
        "compatibility": ("Compatibility", """
<ul>
<li>ZIP archives from BROSK follow the common ZIP format (ZIP64 for large archives) and open in any ZIP
program; file names are stored in UTF-8.</li>
<li>ZIP with password uses WinZip-compatible AES-256: it opens in 7-Zip, WinRAR and WinZip, not in the
file manager's own archive view; file names are visible without the password.</li>
<li>.klna containers are opened by BROSK.</li>
</ul>"""),
        "security": ("Security", """
<ul>
<li>Passwords are never stored, logged or shown; their memory is overwritten when they are no longer
needed.</li>
<li>Entries that would be written outside the target folder (absolute paths, “..”, links leading out)
are refused.</li>
<li>Extracted files keep a download mark of their archive where the system supports it.</li>
<li>A .klna container is checked as a whole: a changed byte makes the opening fail instead of giving
altered data.</li>
</ul>"""),
        "admins": ("For administrators and scripts", """
<p>The same jobs run from a terminal or a script:</p>
<ul>
<li><code>brosk pack FILE…</code>, <code>brosk pack-enc FILE…</code>, <code>brosk unpack ARCHIVE…</code>,
<code>brosk add FILE…</code>; <code>--list FILE</code> reads further paths from a UTF-8 list file.</li>
<li><code>brosk --install /S</code> and <code>brosk --uninstall /S</code> (or <code>--quiet</code>) run
without a window; the exit code is 0 on success and 1 on failure.</li>
<li>The preferences <code>Language</code> (uk, en, de, fr, it, es, pl) and <code>Theme</code> (system,
light, dark) are kept in BROSK's own settings store under your configuration folder.</li>
</ul>"""),
        "faq": ("Frequently asked questions", """
<h3>The BROSK entry is missing from the menu.</h3>
<p>Start BROSK, press <b>Reinstall</b>, then restart the file manager (<code>nautilus -q</code>).</p>
<h3>Can I open a .klna file without BROSK?</h3>
<p>No other program reads it. Use ZIP with password when the recipient does not have BROSK.</p>
<h3>Why is my encrypted archive not smaller?</h3>
<p>Files that are already compressed (photos, videos, archives) cannot be made much smaller.</p>"""),
        "licences": ("Licences of algorithms and libraries", """
<p>Kalyna (DSTU 7624:2014) and Argon2id (RFC 9106) are published algorithms implemented by BROSK itself.
DEFLATE and the other codecs come from the system's zlib, bzip2, xz, zstd, lz4, Brotli and ISA-L
libraries; the window uses Dear ImGui, GLFW and SDL2; fonts are Open Sans, DejaVu and Font Awesome. Each
keeps its own licence, as shipped with your system's packages.</p>"""),
        "about": ("About", """
<p>BROSK 1.9.0, a ZIP archiver with Kalyna encryption. Developer: Tarvel ·
<a href="https://tarvel.example/brosk">tarvel.example</a> ·
<a href="mailto:brosk@tarvel.example">brosk@tarvel.example</a>.</p>"""),
    },
}

UK = {
    "help": "Довідка",
    "subtitle": "ZIP-архіватор із шифруванням «Калина» для робочого столу Linux",
    "contents": "Зміст",
    "figures": {
        "home": "Головний екран: стан встановлення, два налаштування і кнопка «Встановити».",
        "add-form": "Форма «Додати в архів».",
        "add-form-aes": "Форма з увімкненим шифруванням і методом «ZIP з паролем».",
        "new-password": "Вибір нового пароля для контейнера .klna.",
        "progress": "Екран поступу під час архівування.",
        "summary": "Підсумок завершеного завдання.",
        "wrong-password": "Неправильний пароль: запитання звучить знову.",
        "extracted": "Архів, розпакований поруч із собою.",
    },
    "sections": {
        "what": ("Що таке BROSK", """
<p>BROSK пакує файли й папки в ZIP-архіви, розпаковує поширені формати архівів і шифрує архіви
українським блоковим шифром «Калина» (ДСТУ 7624:2014). Він працює з контекстного меню файлового
менеджера: виділіть файли, клацніть правою кнопкою, виберіть BROSK і потрібну команду. Невелике вікно
показує поступ і результат і зачиняється, коли все готово.</p>
<p>BROSK не переглядає архіви, не змінює їх на місці й ніколи не перезаписує наявний файл: кожен
результат отримує вільне ім'я поруч з оригіналом.</p>"""),
        "install": ("Встановлення, оновлення і видалення", """
<h3>Звичайне встановлення</h3>
<p>Запустіть <code>brosk</code> без аргументів (або <code>brosk setup</code>) і натисніть
<b>Встановити</b>. Програма копіює себе та розширення файлового менеджера до
<code>~/.local/share/BROSK</code> і додає пункт BROSK до контекстного меню GNOME Files. Права
адміністратора не потрібні; встановлення стосується лише вашого користувача.</p>
<h3>Розгортання на багатьох комп'ютерах</h3>
<p><code>brosk --install /S</code> встановлює без вікна й повідомляє лише кодом завершення (0 — успіх,
1 — помилка). Копію, встановлену як системний пакет, програма розпізнає й залишає менеджерові пакетів.</p>
<h3>Оновлення</h3>
<p>Запустіть нову версію й натисніть <b>Перевстановити</b> (або знову <code>--install /S</code>). Файли,
що використовуються, відсуваються й замінюються; ваші налаштування лишаються.</p>
<h3>Видалення</h3>
<p>Натисніть <b>Видалити</b> на головному екрані й підтвердьте або виконайте
<code>brosk --uninstall /S</code>. Пункт контекстного меню та встановлені файли буде прибрано; ваші архіви
залишаться на місці.</p>
<h3>Мова і тема</h3>
<p>Список <b>Мова</b> на головному екрані одразу перемикає всі тексти; <b>Тема</b> вибирає світлу, темну
або таку, як у системі. Обидва вибори зберігаються до наступного запуску.</p>"""),
        "context-menu": ("Контекстне меню", """
<p>Після встановлення клацніть правою кнопкою один або кілька файлів чи папок у GNOME Files і відкрийте
пункт BROSK. Він пропонує <b>Додати в архів…</b>, <b>Архівувати</b>, <b>Зашифрувати + архівувати</b> для
будь-якого виділення та <b>Розархівувати</b> або <b>Розпакувати + розшифрувати</b> для архівів. Пункт
говорить мовою, вибраною в BROSK.</p>
<p class="note">Пункт з'являється у звичайному контекстному меню файлового менеджера; окремого короткого
меню в Linux немає.</p>"""),
        "add": ("Додати в архів (з томами)", """
<p><b>Додати в архів…</b> відкриває форму, перш ніж щось буде записано:</p>
<ul>
<li><b>Назва архіву</b>: пропонується з виділення; розширення (.zip або .klna) додається саме.
Символи, неприпустимі в назвах файлів, показуються під полем.</li>
<li><b>Розмір тому</b>: без розбиття, готовий розмір (100 МБ, 700 МБ — CD, 4 ГБ — флешка FAT32, 4,7 ГБ —
DVD, 25 ГБ — Blu-ray) або свій розмір у МБ чи ГБ (щонайменше 1 МБ). Томи називаються
<code>назва.zip.001</code>, <code>назва.zip.002</code> і так далі.</li>
<li><b>Шифрувати архів</b> методом <b>Калина</b> (контейнер .klna) або <b>ZIP з паролем</b> (AES-256), і
пароль, набраний двічі.</li>
</ul>
<p><b>Створити</b> (або Enter) запускає роботу, щойно форму заповнено; <b>Скасувати</b> або Escape
зачиняють її.</p>"""),
        "archive": ("Архівувати", """
<p><b>Архівувати</b> одразу пакує виділене у звичайний ZIP-архів поруч із першим виділеним об'єктом і
називає його за ним (один файл — без розширення, одна папка — її назвою, кілька об'єктів — назвою їхньої
папки). Об'єкти з однаковими назвами отримують в архіві «(2)», «(3)». Архів відкривається будь-якою
ZIP-програмою.</p>"""),
        "extract": ("Розархівувати", """
<p><b>Розархівувати</b> розпаковує ZIP, 7z, RAR, TAR (також .tar.gz, .tar.bz2, .tar.xz, .tar.zst,
.tar.lz4), окремі стиснені файли (gz, bz2, xz, zst, lz4), CAB, LZH, ISO й ARJ, а також набори нумерованих
томів (<code>.001</code>, <code>.002</code>, …; виділіть будь-який том). Архів з одним об'єктом кладе його
поруч з архівом; архів з кількома об'єктами отримує папку з назвою архіву.</p>
<p>Зашифрований архів спершу пробується без пароля; BROSK питає пароль лише тоді, коли він потрібен, і
питає знову після неправильного. <b>Пропустити</b> оминає цей архів і переходить до наступного.</p>"""),
        "encrypt": ("Зашифрувати + архівувати (з паролем)", """
<p><b>Зашифрувати + архівувати</b> двічі питає новий пароль, а потім пакує виділене в контейнер
<code>.klna</code>: увесь ZIP-потік разом із назвами файлів шифрується шифром «Калина» Kalyna-256 в
автентифікованому режимі, а ключ виводиться з пароля функцією Argon2id (256 МіБ пам'яті, 3 проходи), що
робить підбирання повільним.</p>
<p class="note">Пароль неможливо відновити: без нього архів не відкрити.</p>"""),
        "decrypt": ("Розпакувати + розшифрувати", """
<p><b>Розпакувати + розшифрувати</b> питає пароль контейнера .klna, перевіряє його і розпаковує вміст
поруч із контейнером. Коли ви відкриваєте кілька контейнерів разом, пароль, що відкрив попередній,
пробується на наступному, перш ніж BROSK запитає знову. Про неправильний пароль повідомить екран пароля;
наберіть його ще раз або пропустіть контейнер.</p>"""),
        "results": ("Куди потрапляють результати", """
<p>Усе записується поруч із першим виділеним об'єктом: спершу під тимчасовою назвою
(<code>~brosk-…</code>), а до остаточної назви переноситься лише тоді, коли готове. Зайнята назва
отримує «(2)», «(3)» і так далі: ніщо ніколи не перезаписується. Після помилки чи скасування нічого не
лишається. Підсумок перелічує всі результати; <b>Показати в папці</b> відкриває файловий менеджер на
першому з них.</p>"""),
        "progress": ("Поступ і скасування", """
<p>Поки завдання триває, вікно показує етап, поточний запис, смугу поступу, оброблений обсяг, швидкість
і час, що лишився. <b>Скасувати</b> (або Escape) зупиняє завдання в найближчій безпечній точці й прибирає
все, що воно встигло записати; закриття вікна робить те саме.</p>"""),
        "compatibility": ("Сумісність", """
<ul>
<li>ZIP-архіви BROSK відповідають поширеному формату ZIP (ZIP64 для великих архівів) і відкриваються будь-якою
ZIP-програмою; назви файлів зберігаються в UTF-8.</li>
<li>ZIP з паролем використовує сумісний з WinZip AES-256: його відкривають 7-Zip, WinRAR і WinZip, але не
вбудований перегляд архівів файлового менеджера; назви файлів видно без пароля.</li>
<li>Контейнери .klna відкриває BROSK.</li>
</ul>"""),
        "security": ("Безпека", """
<ul>
<li>Паролі ніколи не зберігаються, не записуються в журнали й не показуються; їхня пам'ять
перезаписується, щойно вони стають непотрібні.</li>
<li>Записи, що потрапили б поза цільову папку (абсолютні шляхи, «..», посилання назовні), відхиляються.</li>
<li>Розпаковані файли зберігають позначку завантаження свого архіву там, де система це підтримує.</li>
<li>Контейнер .klna перевіряється цілком: змінений байт призводить до помилки відкриття, а не до
підміненого вмісту.</li>
</ul>"""),
        "admins": ("Для адміністраторів і сценаріїв", """
<p>Ті самі завдання запускаються з термінала чи сценарію:</p>
<ul>
<li><code>brosk pack ФАЙЛ…</code>, <code>brosk pack-enc ФАЙЛ…</code>, <code>brosk unpack АРХІВ…</code>,
<code>brosk add ФАЙЛ…</code>; <code>--list ФАЙЛ</code> читає додаткові шляхи зі списку в UTF-8.</li>
<li><code>brosk --install /S</code> і <code>brosk --uninstall /S</code> (або <code>--quiet</code>)
працюють без вікна; код завершення 0 означає успіх, 1 — помилку.</li>
<li>Налаштування <code>Language</code> (uk, en, de, fr, it, es, pl) і <code>Theme</code> (system, light,
dark) зберігаються у власному сховищі налаштувань BROSK у вашій папці конфігурації.</li>
</ul>"""),
        "faq": ("Часті запитання", """
<h3>У меню немає пункту BROSK.</h3>
<p>Запустіть BROSK, натисніть <b>Перевстановити</b>, потім перезапустіть файловий менеджер
(<code>nautilus -q</code>).</p>
<h3>Чи можна відкрити файл .klna без BROSK?</h3>
<p>Інші програми його не читають. Якщо в одержувача немає BROSK, скористайтеся ZIP з паролем.</p>
<h3>Чому зашифрований архів не менший?</h3>
<p>Уже стиснені файли (фото, відео, архіви) майже не зменшуються.</p>"""),
        "licences": ("Ліцензії алгоритмів і бібліотек", """
<p>«Калина» (ДСТУ 7624:2014) та Argon2id (RFC 9106) — опубліковані алгоритми, реалізовані самим BROSK.
DEFLATE та інші кодеки надають системні бібліотеки zlib, bzip2, xz, zstd, lz4, Brotli та ISA-L; вікно
використовує Dear ImGui, GLFW і SDL2; шрифти — Open Sans, DejaVu і Font Awesome. Кожна з них має власну
ліцензію, що постачається з пакетами вашої системи.</p>"""),
        "about": ("Про програму", """
<p>BROSK 1.9.0 — ZIP-архіватор із шифруванням «Калина». Розробка: Тарвел ·
<a href="https://tarvel.example/brosk">tarvel.example</a> ·
<a href="mailto:brosk@tarvel.example">brosk@tarvel.example</a>.</p>"""),
    },
}

LANGUAGES = {"uk": UK, "en": EN, "de": DE, "fr": FR, "it": IT, "es": ES, "pl": PL}
