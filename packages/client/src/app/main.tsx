import { startApp } from './start';

startApp(document.getElementById('app')!);
