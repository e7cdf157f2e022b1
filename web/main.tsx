import { createRoot } from 'react-dom/client';
import { getLang, loadDictionary } from './i18n/translate';
import { StartPage } from './shell/StartPage';

const root = document.getElementById('root');
document.title = 'Palvento';
// The chosen language's texts first; the page is drawn even when they cannot be loaded.
if (root) loadDictionary(getLang()).catch(() => {}).finally(() => createRoot(root).render(<StartPage />));
